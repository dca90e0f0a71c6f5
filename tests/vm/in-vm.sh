#!/usr/bin/env bash
# Inside scripts/vm-test.sh's machine, in this machine's root: udevd with
# the project's rule, then the real-path tests. Writes each binary's output
# and the status to RESULTS.
#   in-vm.sh SOURCE BUILD RESULTS FILTER
set -u
source=$1 build=$2 results=$3 filter=$4
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/tmp/home LANG=C.UTF-8
# This machine's root is the machine's by chroot: udevadm would ignore every
# request it thinks a chroot makes.
export SYSTEMD_IGNORE_CHROOT=1
mkdir -p "$HOME"
echo "in-vm: $(uname -r), $(nproc) processors" > "$results/machine.log"

udevd=$(command -v systemd-udevd || echo /lib/systemd/systemd-udevd)
cp "$source/resources/70-vt4410.rules" /etc/udev/rules.d/
"$udevd" --daemon >> "$results/machine.log" 2>&1
udevadm trigger --action=add >> "$results/machine.log" 2>&1
udevadm settle --timeout=30 >> "$results/machine.log" 2>&1
ls -l /dev/uhid >> "$results/machine.log" 2>&1

status=0
"$build/tests/vm_tests" --gtest_filter="$filter" > "$results/vm_tests.log" 2>&1 || status=1
VT_VM_RESULTS=$results "$source/tests/gui/with-xvfb.sh" "-screen 0 1280x1024x24" \
  "$build/tests/vm_gui_tests" --gtest_filter="$filter" > "$results/vm_gui_tests.log" 2>&1 || status=1
echo $status > "$results/status"
