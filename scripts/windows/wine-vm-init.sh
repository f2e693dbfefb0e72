#!/bin/busybox sh
# /init of the boot image wine-run.sh builds for its virtual machine. It loads the modules
# listed in /lib/mods/order, mounts this machine's root (shared over virtio-9p) on /mnt,
# gives it its own /proc, /sys, /dev, /run and /tmp (Unix sockets, such as X11's and
# wineserver's, cannot live on 9p), runs the session of the run folder named by
# r20run=<folder> on the kernel command line, and powers off. The session leaves the job's
# status in that folder: the machine's own exit status says nothing about it.
B=/bin/busybox
$B mount -t proc proc /proc
$B mount -t sysfs sys /sys
$B mount -t devtmpfs dev /dev

say() { echo "vm-init $($B cut -d' ' -f1 /proc/uptime)s: $*"; }
stop() { $B sync; $B poweroff -f; }

say "kernel up"
for m in $($B cat /lib/mods/order); do
  $B insmod "/lib/mods/$m.ko" || say "insmod $m failed"
done
if ! $B mount -t 9p -o trans=virtio,version=9p2000.L,msize=524288,access=any,cache=loose hostroot /mnt; then
  say "cannot mount the shared root"
  stop
fi
$B mount -t proc proc /mnt/proc
$B mount -t sysfs sys /mnt/sys
$B mount -t devtmpfs dev /mnt/dev
$B mkdir -p /mnt/dev/pts /mnt/dev/shm
$B mount -t devpts devpts /mnt/dev/pts
$B mount -t tmpfs shm /mnt/dev/shm
$B mount -t tmpfs run /mnt/run
$B mount -t tmpfs -o mode=1777 vmtmp /mnt/tmp
$B mkdir -p /mnt/tmp/.X11-unix
$B chmod 1777 /mnt/tmp/.X11-unix
$B ip link set lo up 2>/dev/null
# This machine's name, which its /etc/hosts resolves (Wine looks its host name up).
$B hostname "$($B cat /mnt/etc/hostname 2>/dev/null || echo localhost)"

RUN=$($B sed -n 's/.*r20run=\([^ ]*\).*/\1/p' /proc/cmdline)
if [ -z "$RUN" ] || [ ! -f "/mnt$RUN/session.sh" ]; then
  say "no session in '$RUN'"
  stop
fi
say "root mounted, starting the session"
$B chroot /mnt /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root TERM=dumb /bin/bash "$RUN/session.sh" "$RUN"
say "session ended with $?, powering off"
stop
