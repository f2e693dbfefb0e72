#!/usr/bin/env bash
# One Wine session, started by wine-run.sh with the run folder it prepared, either here or
# inside its virtual machine: starts a virtual display, creates the 32-bit Wine prefix on
# first use, runs the job, stops Wine and the display, and writes the job's status to
# <run>/status. Messages go to stderr (the machine's console inside the VM).
#
# <run>/settings (written by wine-run.sh) sets: mode (direct|vm), prefix, out, job,
# job_args (array), and the variables handed to the job.
set -uo pipefail

run=$1
# shellcheck source=/dev/null
. "$run/settings"

say() { printf 'wine-session %s: %s\n' "$(date +%H:%M:%S)" "$*" >&2; }
mark() { printf '%s %s\n' "$1" "$(date +%s.%N)" >> "$run/times"; }
phase() { printf '%s\n' "$*" > "$xdir/phase"; }

mark session_start
xdir=$(mktemp -d /tmp/r20-wine.XXXXXX)
xvfb_pid=
job_pid=
beat_pid=
status=125
prefix_work=

stop_wine() {
  [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || return 0
  # On SIGTERM wineserver writes the registry back and exits, so the prefix keeps what
  # the job changed; the Wine programs still running (Wine's own services, anything the
  # job left) end with it.
  wineserver -k15 2>/dev/null || return 0
  timeout 30 wineserver -w 2>/dev/null
}

finish() {
  trap - TERM INT HUP
  [ -n "$beat_pid" ] && kill "$beat_pid" 2>/dev/null
  if [ -n "$job_pid" ] && kill -0 "$job_pid" 2>/dev/null; then
    kill -TERM -- "-$job_pid" 2>/dev/null
    sleep 2
    kill -KILL -- "-$job_pid" 2>/dev/null
  fi
  exec 7>&-
  stop_wine
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$xdir"
  printf '%s\n' "$status" > "$run/status.part" && mv -f "$run/status.part" "$run/status"
  mark session_end
  sync
  exit "$status"
}

on_signal() {
  say "stopped by a signal: ending the job"
  status=124
  finish
}
trap on_signal TERM INT HUP

start_display() {
  local n i cookie auth=$xdir/Xauthority ready=$xdir/ready
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  for n in $(seq 99 150); do
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
    : > "$auth"
    : > "$ready"
    xauth -q -f "$auth" add ":$n" . "$cookie" || return 1
    # Xvfb writes the display number to -displayfd once it accepts clients; its socket
    # appears earlier, and a client that comes too soon gets no display.
    Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -auth "$auth" \
      3> "$ready" > "$xdir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for i in $(seq 600); do
      if [ -s "$ready" ]; then
        export DISPLAY=:$n XAUTHORITY=$auth
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.2
    done
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    say "Xvfb on :$n did not start: $(tail -n 3 "$xdir/xvfb.log" | tr '\n' ' ')"
  done
  return 1
}

# prefix-begin: this part and the Wine version make the key of the cached prefix, so a
# change here creates a new prefix on the next run.
prefix_settings() {
  # Wine has no Arial, Times New Roman nor Courier New: the metric-compatible Liberation
  # fonts (from fontconfig's fonts) stand in under those names. Windows 10, as on the
  # plants' PCs. Windows get the title bar and frame Wine draws, as there is no window
  # manager on the virtual display. No desktop menu entries in $HOME, no Mono/Gecko
  # installers, and a crash ends the program instead of waiting on a dialog.
  cat <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine]
"Version"="win10"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"
"Times New Roman"="Liberation Serif"
"Courier New"="Liberation Mono"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\DllOverrides]
"winemenubuilder.exe"=""
"mscoree"=""
"mshtml"=""

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\RunServices]
"winemenubuilder"=-

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
EOF
}

create_prefix() {
  local new=$WINEPREFIX.new
  # Wine copies some 600 MB of DLLs into a new prefix. On the VM's shared root that is slow
  # enough for Wine's own start-up waits to run out, so there it is made in memory and
  # copied to the cache in one go.
  if [ "$mode" = vm ]; then work=/tmp/r20-wine-prefix; else work=$new; fi
  prefix_work=$work
  rm -rf "$new" "$work"
  say "creating the Wine prefix $WINEPREFIX (first run)"
  phase "creating the Wine prefix"
  mark prefix_start
  # When the machine is busy, wineboot outlasts the five minutes the Wine loader waits for
  # it and the command fails, though wineboot itself goes on: wait for the wineserver,
  # then judge the prefix by what it holds.
  WINEPREFIX=$work WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe=d' wineboot -i ||
    say "wineboot -i ended with $?; waiting for Wine to finish the prefix"
  WINEPREFIX=$work wineserver -w
  if [ ! -f "$work/system.reg" ] || [ ! -f "$work/drive_c/windows/system32/user32.dll" ] ||
    ! grep -q 'Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion' "$work/system.reg"; then
    say "the new prefix is incomplete"
    return 1
  fi
  # Wine's own fonts (Tahoma, its dialogs' font; Marlett, the title bar's buttons) are
  # not found where Debian puts them: make them the prefix's Windows fonts.
  local font
  for font in /usr/share/wine/fonts/*.ttf; do
    [ -e "$font" ] && ln -sf "$font" "$work/drive_c/windows/Fonts/"
  done
  prefix_settings > "$work/r20-settings.reg"
  (cd "$work" && WINEPREFIX=$work wine regedit /S r20-settings.reg) || return 1
  WINEPREFIX=$work wineserver -w
  grep -q '"Arial"="Liberation Sans"' "$work/user.reg" || { say "the font settings are not in the registry"; return 1; }
  touch "$work/.r20-ready"
  if [ "$work" != "$new" ]; then
    say "prefix made ($(du -sm "$work" | cut -f1) MB), copying it to the cache"
    phase "copying the Wine prefix to the cache"
    cp -a "$work" "$new" || return 1
    rm -rf "$work"
  fi
  rm -rf "$WINEPREFIX"
  mv -T "$new" "$WINEPREFIX"
  mark prefix_end
}
# prefix-end

export WINEARCH=win32 WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:-fixme-all}
say "session started ($mode)"
if [ "$mode" = vm ]; then
  # The console is all one sees of the VM: say now and then what it is doing.
  (
    t=0
    while sleep 60; do
      t=$((t + 60))
      say "$(cat "$xdir/phase" 2>/dev/null), ${t} s into the session"
    done
  ) &
  beat_pid=$!
fi
phase "starting the display"
if ! start_display; then
  say "no display"
  finish
fi
say "display $DISPLAY"

if [ ! -f "$WINEPREFIX/.r20-ready" ]; then
  if ! create_prefix; then
    say "creating the Wine prefix failed"
    WINEPREFIX=$prefix_work wineserver -k 2>/dev/null
    rm -rf "$prefix_work"
    finish
  fi
  say "prefix ready"
fi

# One wineserver for the whole session: each wineserver start runs Wine's start-up
# (services, the desktop), which takes a minute or more in the VM.
#
# The desktop: the first program that makes a window starts explorer.exe for it and waits
# for it only a few seconds; a slower explorer (a busy machine, the VM) leaves that desktop
# without a display driver and every window fails ("The explorer process failed to
# start"), as seen here.
# Explorer is started here instead, given the time it needs, and a program that stays
# for the session keeps the desktop open: Wine closes it a second after its last program
# exits, and the next window would start explorer again.
wait_idle() {
  local pid=$1 last= now same=0 i
  for i in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || return 1
    now=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null) || return 1
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    [ "$same" -ge 6 ] && return 0
    last=$now
    sleep 0.5
  done
  return 1
}

phase "starting Wine"
mark wine_start
if ! { wineserver -p && wine cmd /c exit 0; } > "$xdir/start.log" 2>&1; then
  say "Wine does not start: $(tail -n 5 "$xdir/start.log" | tr '\n' ' ')"
  finish
fi
phase "starting the Wine desktop"
wine explorer.exe /desktop > "$xdir/explorer.log" 2>&1 &
explorer_pid=$!
if ! wait_idle "$explorer_pid"; then
  say "the Wine desktop does not start: $(tail -n 5 "$xdir/explorer.log" | tr '\n' ' ')"
  finish
fi
mkfifo "$xdir/keeper"
exec 7<> "$xdir/keeper"
wine cmd /q /k < "$xdir/keeper" > /dev/null 2>&1 &
mark wine_ready
say "Wine started"

mkdir -p "$out"
cd "$out" || finish
export R20_WINE_OUT=$out R20_WINE_MODE=$mode
say "running the job $job"
mark job_start
# The job gets its own process group, so that a stop ends everything it started.
phase "running the job"
if [ "$mode" = vm ]; then
  setsid bash "$job" "${job_args[@]}" < /dev/null > "$run/job.stdout" 2> "$run/job.stderr" &
else
  setsid bash "$job" "${job_args[@]}" < /dev/null &
fi
job_pid=$!
wait "$job_pid"
status=$?
job_pid=
mark job_end
phase "stopping Wine"
say "job ended with status $status"
finish
