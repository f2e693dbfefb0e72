#!/usr/bin/env bash
# Runs a job script that drives 32-bit Wine on a virtual display. Where this machine's
# kernel runs 32-bit programs the job runs here; where it does not (the 32-bit Wine loader
# fails with "Exec format error"), it runs inside a throw-away virtual machine (qemu, no
# accelerator needed) that boots Debian's kernel and uses this machine's root, shared over
# virtio-9p, as its own.
#
# Usage (as root, Debian 12):
#   wine-run.sh [-o OUT] JOB.sh [ARG...]  runs `bash JOB.sh ARG...`; exits with its status
#   wine-run.sh --prepare                 installs, builds the VM's boot image and creates
#                                         the Wine prefix, running no job
#   wine-run.sh --print-mode              prints "direct" or "vm"
#
# The job runs as root, in OUT, with stdin from /dev/null, and finds in its environment:
#   WINEPREFIX     a 32-bit prefix kept between runs: <cache>/wine-prefix-<key>, <key> being
#                  the Wine version and the prefix settings of wine-session.sh
#   WINEARCH=win32, WINEDEBUG (default fixme-all), DISPLAY and XAUTHORITY (Xvfb, 1280x1024x24)
#   R20_WINE_OUT   OUT, for its results and logs (created); without -o, a scratch folder
#                  removed after the run
#   R20_WINE_MODE  direct or vm
#   the caller's LANG, LC_ALL, TZ, WINEDEBUG, WINEDLLOVERRIDES and R20_* variables (a
#   UTF-8 LANG or LC_ALL the system lacks is made: LANG=pt_BR.UTF-8 gives Wine the
#   Brazilian locale of the plants' PCs; without it Wine is en-US)
# Wine is started before the job and its wineserver kept for the whole session (each start
# costs a minute or more in the VM): the job must not wait for it (wineserver -w) nor stop
# it; Wine programs the job leaves running are ended after it.
# One job should run many checks: in the VM every run costs its boot and Wine's start-up
# (two to three minutes on a busy 2-core machine), and each Wine program start some 20-30 s.
# Inside the VM /tmp is the machine's own (empty), and the rest of this machine's files
# are seen as they are: a job or OUT under /tmp is staged under the cache and OUT copied
# back after the run.
#
# The job's stdout and stderr come out on this script's stdout and stderr: as they are
# written here, after the run from the VM (where the console shows progress on stderr,
# lines prefixed "vm| "; with -o the whole console is kept in OUT/vm-console.log).
# Exit status: the job's; 124 when the run did not finish within R20_WINE_TIMEOUT; 125
# when the runner itself failed (installation, display, prefix, a VM that stopped without
# the job's status).
#
# Env: R20_WINDOWS_CACHE (default /var/cache/r20-windows), R20_WINE_TIMEOUT (seconds for
# the whole run, default 3600), R20_WINE_MODE (auto|direct|vm, default auto),
# R20_VM_MEMORY (MiB, default 3072), R20_VM_CPUS (default 2).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${R20_WINDOWS_CACHE:-/var/cache/r20-windows}
limit=${R20_WINE_TIMEOUT:-3600}

# shellcheck source=../lib/install.sh
. "$root/scripts/lib/install.sh"

say() { printf '[wine-run %s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }
die() { say "error: $*"; exit 125; }

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit "${1:-2}"; }

install_packages() {
  local try
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    say "adding the i386 architecture"
    dpkg --add-architecture i386
    apt-get update -qq >&2
    export r20_apt_updated=1
  fi
  # Another script may hold the package manager's lock for a while: try again.
  for try in 1 2 3 4 5; do
    if need_packages wine wine32:i386 libfreetype6:i386 libfontconfig1:i386 xvfb xauth \
        imagemagick fonts-liberation fonts-wine qemu-system-x86 linux-image-amd64 busybox-static cpio locales >&2; then
      return 0
    fi
    [ "$try" = 5 ] || { say "installing failed (package manager busy?), trying again in 60 s"; sleep 60; }
  done
  die "cannot install the packages"
}

# Wine takes its locale (the Windows locale, its number formats) from LANG/LC_ALL, and only
# from a locale the system has: make those the caller names (e.g. pt_BR.UTF-8).
ensure_locales() {
  local v name
  for v in LANG LC_ALL; do
    name=${!v:-}
    [[ $name =~ ^([a-z]{2,3}_[A-Z]{2})\.(UTF-8|utf8)$ ]] || continue
    locale -a 2>/dev/null | grep -qix "${BASH_REMATCH[1]}\.utf-\?8" && continue
    say "making the locale $name"
    localedef -i "${BASH_REMATCH[1]}" -c -f UTF-8 "${BASH_REMATCH[1]}.UTF-8" >&2 ||
      die "cannot make the locale $name"
  done
}

detect_mode() {
  local out
  case ${R20_WINE_MODE:-auto} in
    direct | vm) echo "$R20_WINE_MODE"; return ;;
    auto) ;;
    *) die "R20_WINE_MODE must be auto, direct or vm" ;;
  esac
  [ -x /usr/lib/wine/wine ] || die "the 32-bit Wine loader /usr/lib/wine/wine is missing"
  if out=$(env LC_ALL=C LANGUAGE= bash -c 'exec /usr/lib/wine/wine --version' 2>&1); then
    echo direct
  elif [[ $out == *"Exec format error"* ]]; then
    echo vm
  else
    die "the 32-bit Wine loader fails here: $out"
  fi
}

# The boot image: busybox, the modules the shared root needs (with their dependencies, in
# load order) and wine-vm-init.sh as /init. Built once per kernel, busybox and init.
build_initrd() {
  local kver=$1 key img tmp dir name m file
  dir=/lib/modules/$kver
  key=$( {
    echo "$kver"
    dpkg-query -W -f='${Version}\n' busybox-static
    sha256sum < "$here/wine-vm-init.sh"
  } | sha256sum | cut -c1-12)
  img=$cache/vm-initrd-$key.img
  if [ -f "$img" ]; then echo "$img"; return; fi
  rm -f "$cache"/vm-initrd-*.img
  say "building the VM's boot image for kernel $kver"

  local -A path_of deps_of seen
  local order=()
  while IFS= read -r line; do
    file=${line%%:*}
    name=${file##*/}
    name=${name%%.ko*}
    path_of[$name]=$file
    deps_of[$name]=${line#*:}
  done < "$dir/modules.dep"
  add_module() {
    local n=$1 d dn
    [ -z "${seen[$n]:-}" ] || return 0
    seen[$n]=1
    if [ -z "${path_of[$n]:-}" ]; then
      grep -q "/$n.ko\$" "$dir/modules.builtin" || die "kernel module $n not found in $dir"
      return 0
    fi
    for d in ${deps_of[$n]}; do
      dn=${d##*/}
      add_module "${dn%%.ko*}"
    done
    order+=("$n")
  }
  for m in virtio_pci 9pnet_virtio 9p; do add_module "$m"; done

  mkdir -p "$cache"
  tmp=$(mktemp -d "$cache/.initrd.XXXXXX")
  mkdir -p "$tmp"/{bin,dev,proc,sys,mnt,lib/mods}
  cp /bin/busybox "$tmp/bin/busybox"
  for m in "${order[@]}"; do
    file=$dir/${path_of[$m]}
    case $file in
      *.ko.xz) xz -dc "$file" > "$tmp/lib/mods/$m.ko" ;;
      *.ko.zst) zstd -qdc "$file" > "$tmp/lib/mods/$m.ko" ;;
      *.ko.gz) gzip -dc "$file" > "$tmp/lib/mods/$m.ko" ;;
      *) cp "$file" "$tmp/lib/mods/$m.ko" ;;
    esac
  done
  printf '%s\n' "${order[@]}" > "$tmp/lib/mods/order"
  install -m 755 "$here/wine-vm-init.sh" "$tmp/init"
  (cd "$tmp" && find . | cpio -o -H newc --quiet | gzip -9) > "$img.part"
  rm -rf "$tmp"
  mv -f "$img.part" "$img"
  say "boot image $img (modules: ${order[*]})"
  echo "$img"
}

# The console without carriage returns and terminal control sequences.
console_text() { sed -u 's/\r//g; s/\x1b\[[0-9;?]*[a-zA-Z]//g; s/\x1bc//g; s/\x1b[()][0-9A-Za-z]//g'; }

# Seconds between two marks of <run>/times (or from a host time), one decimal.
span() {
  local from=$1 to=$2 a b
  a=$(awk -v k="$from" '$1 == k { print $2 }' "$run/times" 2>/dev/null)
  b=$(awk -v k="$to" '$1 == k { print $2 }' "$run/times" 2>/dev/null)
  [[ $from =~ ^[0-9.]+$ ]] && a=$from
  [[ $to =~ ^[0-9.]+$ ]] && b=$to
  [ -n "$a" ] && [ -n "$b" ] || return 0
  LC_ALL=C awk -v a="$a" -v b="$b" 'BEGIN { printf "%.1f", b - a }'
}

# timings LABEL FROM TO ...: one line with the spans that were measured.
timings() {
  local parts=() d
  while [ $# -ge 3 ]; do
    d=$(span "$2" "$3")
    [ -z "$d" ] || parts+=("$1 $d s")
    shift 3
  done
  [ ${#parts[@]} -gt 0 ] || return 0
  d=$(printf '%s, ' "${parts[@]}")
  say "times: ${d%, }"
}

# --- arguments --------------------------------------------------------------------------
out=
prepare=0
print_mode=0
while [ $# -gt 0 ]; do
  case $1 in
    -o | --out) [ $# -ge 2 ] || usage; out=$2; shift 2 ;;
    --prepare) prepare=1; shift ;;
    --print-mode) print_mode=1; shift ;;
    -h | --help) usage 0 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ "$(id -u)" = 0 ] || die "run as root (it installs packages and shares / with the VM)"
[[ $limit =~ ^[0-9]+$ ]] || die "R20_WINE_TIMEOUT must be a number of seconds"
if [ $prepare = 0 ] && [ $print_mode = 0 ]; then
  [ $# -ge 1 ] || usage
  job=$(realpath -e "$1") || die "no job script $1"
  shift
fi

install_packages
ensure_locales
mode=$(detect_mode)
if [ $print_mode = 1 ]; then echo "$mode"; exit 0; fi

mkdir -p "$cache/runs"
# Runs a killed runner left behind.
find "$cache/runs" -mindepth 1 -maxdepth 1 -mmin +1440 -exec rm -rf {} + 2>/dev/null || true

key=$( {
  dpkg-query -W -f='${Version}\n' wine32:i386
  sed -n '/^# prefix-begin/,/^# prefix-end/p' "$here/wine-session.sh"
} | sha256sum | cut -c1-12)
prefix=$cache/wine-prefix-$key

# One run at a time on a prefix: two wineservers (one per VM) would spoil it. The lock
# file's time tells when a prefix was last used: those of other keys unused for a week go.
exec 9> "$prefix.lock"
for lock in "$cache"/wine-prefix-*.lock; do
  [ "$lock" != "$prefix.lock" ] && [ -n "$(find "$lock" -mtime +7 2>/dev/null)" ] || continue
  (flock -n 8 && rm -rf "${lock%.lock}" "${lock%.lock}.new" && rm -f "$lock") 8< "$lock" || true
done
if ! flock -n 9; then
  say "waiting for another run that uses $prefix"
  flock 9
fi

run=$(mktemp -d "$cache/runs/$(date +%Y%m%d-%H%M%S).XXXXXX")
child_pid=
tail_pid=
cleanup() {
  # timeout(1) hands the signal on: the VM stops, the session stops the job and Wine.
  if [ -n "$child_pid" ]; then
    kill "$child_pid" 2>/dev/null
    wait "$child_pid" 2>/dev/null
  fi
  [ -n "$tail_pid" ] && kill "$tail_pid" 2>/dev/null
  if [ "${R20_WINE_KEEP_RUN:-0}" = 1 ]; then say "run folder kept: $run"; else rm -rf "$run"; fi
}
trap cleanup EXIT
trap 'say "stopped"; exit 125' TERM INT HUP

if [ $prepare = 1 ]; then
  job=$run/job.sh
  printf 'exit 0\n' > "$job"
  set --
fi

# What the VM cannot see (its /tmp is its own) is staged in the run folder.
under_tmp() { [[ $1 == /tmp || $1 == /tmp/* ]]; }
job_out=
if [ -n "$out" ]; then
  mkdir -p "$out"
  out=$(realpath -e "$out")
  job_out=$out
fi
if [ "$mode" = vm ]; then
  if under_tmp "$job"; then cp "$job" "$run/job.sh"; job=$run/job.sh; fi
  if [ -z "$out" ] || under_tmp "$out"; then job_out=$run/out; fi
elif [ -z "$out" ]; then
  job_out=$run/out
fi
mkdir -p "$job_out"

{
  declare -p mode prefix job
  printf 'out=%q\n' "$job_out"
  job_args=("$@")
  declare -p job_args
  for v in LANG LC_ALL TZ WINEDEBUG WINEDLLOVERRIDES ${!R20_*}; do
    [ -n "${!v+x}" ] && printf 'export %s=%q\n' "$v" "${!v}"
  done
} > "$run/settings"
cp "$here/wine-session.sh" "$run/session.sh"

say "mode: $mode; prefix: $prefix$([ -f "$prefix/.r20-ready" ] || echo ' (to be created)')"
t0=$(date +%s.%N)
rc=0

if [ "$mode" = direct ]; then
  timeout -k 30 "$limit" bash "$run/session.sh" "$run" < /dev/null &
  child_pid=$!
  wait "$child_pid" || rc=$?
  child_pid=
  [ -f "$run/status" ] && rc=$(cat "$run/status")
  if [ "$rc" = 124 ]; then
    say "the run did not finish within $limit s (R20_WINE_TIMEOUT)"
  fi
else
  kernel=$(ls /boot/vmlinuz-*-amd64 2>/dev/null | sort -V | tail -n1)
  [ -n "$kernel" ] || die "no kernel in /boot (linux-image-amd64)"
  initrd=$(build_initrd "${kernel#/boot/vmlinuz-}")
  console=$run/console.log
  say "booting the VM (kernel $kernel, ${R20_VM_CPUS:-2} CPUs, ${R20_VM_MEMORY:-3072} MiB, limit $limit s)"
  t0=$(date +%s.%N)
  # A kernel that panics before the session starts (under TCG on a busy machine
  # its timer check can fail) is booted once more.
  for attempt in 1 2; do
    : > "$console"
    rc=0
    # -cpu max,smap=off: the guest kernel crashes under TCG with SMAP on.
    # no_timer_check: the IO-APIC timer check fails under TCG when the host is busy.
    timeout -k 20 "$limit" nice -n 19 qemu-system-x86_64 -accel tcg,thread=multi \
      -cpu max,smap=off -smp "${R20_VM_CPUS:-2}" -m "${R20_VM_MEMORY:-3072}" \
      -nographic -no-reboot -nic none \
      -kernel "$kernel" -initrd "$initrd" \
      -append "console=ttyS0 quiet panic=-1 no_timer_check r20run=$run" \
      -virtfs local,path=/,mount_tag=hostroot,security_model=passthrough,multidevs=remap,id=hostroot \
      < /dev/null > "$console" 2>&1 &
    child_pid=$!
    tail -n +1 -f --pid="$child_pid" "$console" | console_text | sed -u 's/^/vm| /' >&2 &
    tail_pid=$!
    wait "$child_pid" || rc=$?
    child_pid=
    wait "$tail_pid" 2>/dev/null || true
    tail_pid=
    if [ $attempt = 1 ] && [ ! -f "$run/status" ] && ! grep -q 'starting the session' "$console"; then
      say "the VM's kernel stopped before the session (attempt $attempt); booting again"
      continue
    fi
    break
  done
  t_end=$(date +%s.%N)
  if [ -n "$out" ]; then console_text < "$console" > "$out/vm-console.log"; fi
  if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
    say "the VM did not finish within $limit s (R20_WINE_TIMEOUT); the end of its console:"
    tail -n 40 "$console" | console_text | sed 's/^/    /' >&2
    rc=124
  elif [ ! -f "$run/status" ]; then
    say "the VM stopped (qemu status $rc) without the job's status; the end of its console:"
    tail -n 40 "$console" | console_text | sed 's/^/    /' >&2
    rc=125
  else
    rc=$(cat "$run/status")
    timings "boot to session" "$t0" session_start "prefix creation" prefix_start prefix_end \
      "Wine start-up" wine_start wine_ready job job_start job_end "power-off" session_end "$t_end" "VM total" "$t0" "$t_end"
  fi
  [ -f "$run/job.stdout" ] && cat "$run/job.stdout"
  [ -f "$run/job.stderr" ] && cat "$run/job.stderr" >&2
fi

if [ -n "$out" ] && [ "$job_out" != "$out" ]; then
  cp -a "$job_out/." "$out/"
fi
if [ "$mode" = direct ] && [ -f "$run/times" ]; then
  timings "prefix creation" prefix_start prefix_end "Wine start-up" wine_start wine_ready \
    job job_start job_end \
    total "$t0" "$(date +%s.%N)"
fi
say "job status $rc"
exit "$rc"
