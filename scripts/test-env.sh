# Sourced by the scripts that run tests: the environment every test run shares.
# The tests never see the user's own settings or desktop session.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
export HOME="$test_home" XDG_RUNTIME_DIR="$test_home/run" XDG_CONFIG_HOME="$test_home/.config"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
# The captions the tests look for, whatever language the developer reads.
export LANGUAGE=en
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
