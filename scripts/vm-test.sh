#!/usr/bin/env bash
# The real timer path, run for real: a Linux virtual machine (QEMU, with KVM
# when /dev/kvm works, software emulation otherwise) boots Debian's kernel,
# whose uhid driver lets a program of ours be the timer, mounts this
# machine's root read-only, starts udevd with the project's udev rule, and
# runs the real-path tests of tests/vm inside: vtd over hidapi and hidraw,
# and the window with the udev monitor, under an Xvfb of its own.
#   scripts/vm-test.sh [BUILD-DIR [GTEST-FILTER]]
# BUILD-DIR (default build) must hold a built tree (vm_tests, vm_gui_tests,
# uhid_timer, vtd). The kernel package is fetched once and kept in
# BUILD-DIR/vm. Results, the machine's console and the window's pictures
# land in BUILD-DIR/vm/results. When the kernel package cannot be fetched the
# stage says so in one line and is skipped (exit status 0); a failed test
# fails it, by name.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
build=$(realpath "${1:-build}")
filter=${2:-*}
vm=$build/vm
results=$vm/results

scripts/install-deps.sh --vm
for program in tests/vm_tests tests/vm_gui_tests tests/uhid_timer cli/vtd; do
  [[ -x $build/$program ]] || { echo "vm-test: $build/$program is not built" >&2; exit 1; }
done
mkdir -p "$vm"

# Debian's kernel of this release, unpacked once: its modules are found by
# the names the machine needs.
if [[ ! -f $vm/kernel/unpacked ]]; then
  package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
  rm -rf "$vm/kernel" "$vm"/linux-image-*.deb
  if [[ -z $package ]] || ! (cd "$vm" && apt-get download "$package" >/dev/null 2>&1); then
    echo "vm-test: skipped: the kernel package ${package:-linux-image-amd64} cannot be fetched"
    exit 0
  fi
  dpkg-deb -x "$vm"/linux-image-*.deb "$vm/kernel"
  touch "$vm/kernel/unpacked"
fi
release=$(ls "$vm/kernel/lib/modules")
depmod -b "$vm/kernel" "$release"

# The first files: a static busybox, the modules (in the order modprobe
# loads them) and the init script.
initramfs=$vm/initramfs
rm -rf "$initramfs"
mkdir -p "$initramfs"/{bin,lib/modules}
cp /bin/busybox "$initramfs/bin/busybox"
: > "$initramfs/modules"
for module in virtio_pci 9pnet_virtio 9p uhid hid_generic; do
  modprobe --show-depends -d "$vm/kernel" -S "$release" "$module" | awk '$1 == "insmod" {print $2}' |
    while read -r path; do
      name=$(basename "$path")
      name=${name%.xz}
      grep -qx "$name" "$initramfs/modules" && continue
      # modprobe names each file with the tree's root in front.
      case $path in
        *.xz) xz -dc "$path" > "$initramfs/lib/modules/$name" ;;
        *) cp "$path" "$initramfs/lib/modules/$name" ;;
      esac
      echo "$name" >> "$initramfs/modules"
    done
done
cp tests/vm/init "$initramfs/init"
chmod +x "$initramfs/init"
(cd "$initramfs" && find . | cpio -o -H newc --quiet | gzip -1) > "$vm/initramfs.gz"

rm -rf "$results"
mkdir -p "$results"
# The machine, with KVM when it boots one here (a nested one may hang before
# the kernel says anything: it is given 20 s to reach /init), else emulated.
boot() {  # ACCEL CPU SECONDS
  # The timeout's own number, so that a machine given up on can be ended:
  # ending this function's shell would leave it and the machine running.
  timeout "$3" qemu-system-x86_64 -accel "$1" -cpu "$2" -m 3072 -smp "$(nproc)" -nographic -no-reboot \
    -kernel "$vm/kernel/boot/vmlinuz-$release" -initrd "$vm/initramfs.gz" \
    -append "console=ttyS0 panic=-1 loglevel=4 vt.source=$source vt.build=$build vt.filter=$filter" \
    -virtfs local,path=/,mount_tag=hostroot,readonly=on,security_model=none,multidevs=remap \
    -virtfs "local,path=$results,mount_tag=results,security_model=none" \
    > "$results/console.log" 2>&1 &
  echo $! > "$vm/machine.pid"
  wait $!
}
accel=tcg
started=$SECONDS
set +e
if [[ -r /dev/kvm && -w /dev/kvm ]]; then
  boot kvm host 600 &
  machine_pid=$!
  for _ in $(seq 1 200); do
    grep -q 'Run /init as init process' "$results/console.log" 2>/dev/null && { accel=kvm; break; }
    kill -0 "$machine_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ $accel == kvm ]]; then
    echo "vm-test: Linux $release booted with KVM"
    wait "$machine_pid"
    machine=$?
  else
    kill "$(cat "$vm/machine.pid" 2>/dev/null)" "$machine_pid" 2>/dev/null
    wait "$machine_pid" 2>/dev/null
    echo "vm-test: KVM does not boot the machine here: emulating it"
  fi
fi
if [[ $accel == tcg ]]; then
  rm -rf "$results" && mkdir -p "$results"
  echo "vm-test: booting Linux $release, emulated ..."
  boot tcg max 600
  machine=$?
fi
set -e
echo "vm-test: the machine ran for $((SECONDS - started)) s"

if [[ ! -f $results/status ]]; then
  echo "vm-test: FAILED: the machine ended without a result (status $machine); its console:" >&2
  tail -n 40 "$results/console.log" >&2
  exit 1
fi
# The failed tests by name, from the two logs.
failed=$(grep -h '^\[  FAILED  \] [A-Za-z]' "$results"/*.log 2>/dev/null | grep -v ' tests\?, listed below' | sort -u || true)
passed=$( (grep -h '^\[       OK \]' "$results"/*.log 2>/dev/null || true) | wc -l)
skipped=$( (grep -h '^\[  SKIPPED \] [A-Za-z]' "$results"/*.log 2>/dev/null || true) | sort -u | wc -l)
if [[ $(cat "$results/status") != 0 || -n $failed ]]; then
  echo "vm-test: FAILED in the machine:" >&2
  echo "${failed:-  (no test named; see $results)}" >&2
  exit 1
fi
echo "vm-test: $passed real-path tests passed in the machine ($skipped skipped); results in $results"
