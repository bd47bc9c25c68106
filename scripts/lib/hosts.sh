# The hosts that run ovoid-run; sourced, not run.
#   select_host HOST   for HOST native, win32 or arm64: sets dir (its build folder) and program
#                      (its ovoid-run), and defines host_run ARGS... to run that program,
#                      stopped after 300 s; exits with an error when the host's runner (Wine,
#                      qemu) is not installed, and returns 2 for another HOST. Paths stay
#                      relative to the source folder: Wine maps them through the current one.

select_host() {
  case $1 in
    native)
      dir=${OVOID_NATIVE_DIR:-build}
      program=$dir/ovoid-run
      host_run() { timeout 300 "$program" "$@" </dev/null; }
      ;;
    win32)
      dir=${OVOID_WIN32_DIR:-build-win32}
      program=$dir/ovoid-run.exe
      command -v wine >/dev/null || { printf 'error: wine is not installed\n'; exit 1; }
      host_run() { timeout 300 wine "$program" "$@" </dev/null; }
      ;;
    arm64)
      dir=${OVOID_ARM64_DIR:-build-arm64}
      program=$dir/ovoid-run
      command -v qemu-aarch64 >/dev/null || { printf 'error: qemu-aarch64 is not installed\n'; exit 1; }
      host_run() {
        QEMU_LD_PREFIX=/usr/aarch64-linux-gnu timeout 300 qemu-aarch64 "$program" "$@" </dev/null
      }
      ;;
    *) return 2 ;;
  esac
}
