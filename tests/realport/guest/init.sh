#!/bin/busybox sh
# The realport guest's first process: mounts what a program needs, shares the
# host's root (read-only) and the run's folder (read-write) over 9p, chroots
# into the host's root and runs the scenario's /run/results/run.sh there, then
# powers the machine off. Everything the scenario says goes to the run's folder.
# Only /run (and /run/lock) is the guest's own, a tmpfs with /run/scratch for
# the scenarios' files: the host's /tmp stays visible, as a build tree may be
# there.
/bin/busybox --install -s /bin
export PATH=/bin

say() { echo "realport-init: $*" > /dev/kmsg 2>/dev/null || echo "realport-init: $*"; }
stop() { sync; poweroff -f; }

mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $(cat /modules/order); do
  insmod /modules/$m.ko || say "insmod $m failed"
done

# The 9p devices come with virtio_pci; wait for them briefly.
tries=0
until mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=524288,cache=loose hostroot /host 2>/dev/null; do
  tries=$((tries + 1))
  if [ $tries -gt 50 ]; then say "cannot mount the host's root"; stop; fi
  sleep 0.1
done
mount -t 9p -o trans=virtio,version=9p2000.L,rw,msize=524288 results /results || { say "cannot mount the results share"; stop; }

mkdir -p /dev/pts
mount -o bind /dev /host/dev
mount -t devpts -o gid=5,mode=620,ptmxmode=666 devpts /host/dev/pts
mount -t proc proc /host/proc
mount -t sysfs sys /host/sys
mount -t tmpfs -o mode=755 run /host/run
mkdir -p /host/run/lock /host/run/scratch /host/run/results
chmod 1777 /host/run/lock /host/run/scratch
mount -o bind /results /host/run/results

say "running the scenario"
HOME=/run/scratch TMPDIR=/run/scratch PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  chroot /host /bin/sh /run/results/run.sh \
  > /results/run.out 2>&1 < /dev/null
echo $? > /results/run.status
say "scenario ended with status $(cat /results/run.status)"
umount /host/run/results 2>/dev/null
umount /results 2>/dev/null
stop
