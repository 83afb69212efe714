#!/usr/bin/env bash
# The Debian package as an administrator meets it: every command of docs/install.md, in order,
# in a home folder of its own. The commands that would change this machine act on a scratch
# root instead: the package is installed there with dpkg, the configuration for new users goes
# to its etc/xdg, and the console's systemd unit is started as the plain background process
# its ExecStart names where no systemd user instance runs. Checks between the commands: where
# the configuration and the database land, the client's start-up from each desktop entry, lintian,
# the headless console's heartbeat, a second console refused, and a clean stop.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/crm-package.XXXXXX")
root="$work/root"
home="$work/home"
tree="$work/tree"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log" "$home" "$tree" \
  "$work/run"
: >"$root/var/lib/dpkg/status"
# The guide's commands run from a source tree of their own, so that files they write stay here.
ln -s "$src/scripts" "$tree/scripts"
ln -s "$src/build" "$tree/build"

as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else command sudo -u postgres "$@"; fi
}
pg_clean() {
  as_postgres psql -XAtq -d postgres -c "drop database if exists veloran_crm with (force)" \
    -c "drop role if exists crm_app" -c "drop role if exists crm_owner" >/dev/null
}
services=()
cleanup() {
  for pid in $(cat "$work"/*.pid 2>/dev/null); do kill -TERM "$pid" 2>/dev/null || true; done
  pg_clean 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
exec 3>&2 # failures are told here even from a command whose output goes to a file
fail() {
  [ -s "$work/last.out" ] && sed 's/^/    /' "$work/last.out" >&3
  echo "package-test: $*" >&3
  exit 1
}

export HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CONFIG_DIRS="$root/etc/xdg" XDG_RUNTIME_DIR="$work/run"
export QT_QPA_PLATFORM=offscreen
export PATH="$root/usr/bin:$PATH"
export PGCONNECT_TIMEOUT=5

# --- The shims: what the guide runs as root acts on the scratch root. ---
sudo() {
  if [ "$1" = "-u" ]; then
    [ "$2" = postgres ] || fail "sudo -u $2 is not expected"
    shift 2
    as_postgres "$@"
  else
    "$@"
  fi
}
apt-get() {
  case "$1 $2" in
    "install ./"*)
      deb="$tree/${2#./}"
      dpkg --root="$root" --force-depends --force-not-root --log="$root/var/log/dpkg.log" -i "$deb" ;;
    "install postgresql") dpkg-query -W postgresql >/dev/null ;; # scripts/setup installed it
    "remove veloran-crm")
      dpkg --root="$root" --force-depends --force-not-root --log="$root/var/log/dpkg.log" -r veloran-crm ;;
    *) fail "apt-get $* is not expected" ;;
  esac
}
install() {
  local args=("$@")
  local last=$((${#args[@]} - 1))
  [[ "${args[$last]}" == /etc/* ]] || fail "install to ${args[$last]} is not expected"
  args[$last]="$root${args[$last]}"
  command install "${args[@]}"
}
unit_exec() { # the ExecStart of an installed user unit, on the scratch root
  local line
  line=$(grep '^ExecStart=' "$root/usr/lib/systemd/user/$1") || fail "no unit $1"
  line=${line#ExecStart=}
  echo "$root$line"
}
systemctl() {
  [ "$1" = --user ] || fail "systemctl $* is not expected"
  shift
  local verb=$1 now=0
  shift
  if [ "$1" = --now ]; then now=1; shift; fi
  local unit=$1 pidfile="$work/$1.pid"
  case "$verb" in
    enable | start)
      if [ "$verb" = start ] || [ "$now" = 1 ]; then
        rm -f "$work/$unit.log" # only this start's own line counts below
        $(unit_exec "$unit") >"$work/$unit.log" 2>&1 &
        echo $! >"$pidfile"
        # Up once it says so (what Type=notify would wait for).
        wait_for "grep -q '服务器控制台已启动' '$work/$unit.log'" "$unit to start"
      fi ;;
    status)
      [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null || fail "$unit is not running"
      echo "$unit: active (running), pid $(cat "$pidfile")" ;;
    stop | disable)
      if [ -f "$pidfile" ]; then
        local pid status=0
        pid=$(cat "$pidfile")
        rm -f "$pidfile"
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" || status=$?
        [ "$status" = 0 ] || { cat "$work/$unit.log" >&3; fail "$unit ended with $status on SIGTERM"; }
      fi ;;
    *) fail "systemctl --user $verb is not expected" ;;
  esac
}

app_sql() { # a statement as the programs' own login of the team database
  PGPASSWORD=app-secret psql -XAtq -h 127.0.0.1 -U crm_app -d veloran_crm -c "$1"
}
wait_for() { # condition, what
  for _ in $(seq 1 50); do
    if eval "$1"; then return 0; fi
    sleep 0.2
  done
  fail "timed out waiting for $2"
}

# --- Checks that follow certain commands of the guide. ---
after() {
  local line=$1
  case "$line" in
    scripts/package)
      deb=$(ls "$src"/build/package/veloran-crm_*.deb)
      if command -v lintian >/dev/null; then
        local t=$SECONDS
        lintian "$deb" >"$work/lintian.txt" 2>&1 || true
        if grep -q '^E:' "$work/lintian.txt"; then
          cat "$work/lintian.txt"
          fail "lintian reports errors"
        fi
        echo "package-test: lintian: no errors, $(grep -c '^W:' "$work/lintian.txt" || true) warnings ($((SECONDS - t)) s)"
      else
        echo "package-test: lintian is not installed (scripts/setup installs it): skipped"
      fi ;;
    "sudo apt-get install ./build/package/"*)
      for p in crmclient crmclient-expo crmserver crmserver-expo crmdb ConnWizard; do
        [ -x "$root/usr/bin/$p" ] || fail "/usr/bin/$p is missing"
      done
      [ -f "$root/usr/lib/veloran-crm/Help.html" ] || fail "Help.html is missing"
      [ -f "$root/usr/share/man/man1/crmdb.1.gz" ] || fail "the man page is missing"
      [ -f "$root/usr/share/icons/hicolor/48x48/apps/veloran-crm.png" ] || fail "icons are missing"
      # Every desktop entry's command starts; the clients reach their configuration.
      for entry in "$root"/usr/share/applications/*.desktop; do
        grep -q '^Categories=Office;' "$entry" || fail "$entry is not in Office"
        grep -q '^Name\[zh_CN\]=' "$entry" || fail "$entry has no Chinese name"
        local cmd
        cmd=$(sed -n 's/^Exec=//p' "$entry")
        case "$cmd" in
          crmclient*)
            local out
            out=$($cmd --check-start 2>&1 || true)
            grep -q "配置文件: $XDG_CONFIG_HOME/veloran-crm/Config.ini" <<<"$out" ||
              { echo "$out"; fail "$cmd does not use the XDG configuration"; }
            # The first start says where the configuration and the data live.
            if [ -z "${told:-}" ]; then
              grep -q "保存在您自己的目录中" <<<"$out" || { echo "$out"; fail "the first start did not say where"; }
              told=1
            fi ;;
          ConnWizard)
            local status=0
            timeout 3 "$cmd" >/dev/null 2>&1 || status=$?
            [ "$status" = 124 ] || fail "$cmd ended at once ($status)" ;;
        esac
      done
      # The first start told where; the folders are ready for crmdb.
      rm -rf "$XDG_CONFIG_HOME/veloran-crm" ;;
    "crmdb init --config ~/.config/veloran-crm/Config.ini --sqlite crm.sqlite")
      [ -f "$XDG_DATA_HOME/veloran-crm/crm.sqlite" ] || fail "the database is not in XDG_DATA_HOME"
      [ -f "$XDG_CONFIG_HOME/veloran-crm/Config.ini" ] || fail "Config.ini is not in XDG_CONFIG_HOME" ;;
    "crmclient --check-start" | "crmclient-expo --check-start")
      grep -q '已到达窗口: Frm_Login' "$work/last.out" || fail "$line did not reach the login window" ;;
    "systemctl --user enable --now crmserver-expo.service")
      wait_for '[ "$(app_sql "select count(*) from T_ServerHeartbeat where F_Name ilike '"'"'TServer_EXPOKIT%'"'"'" 2>/dev/null)" = 1 ]' \
        "the headless console's heartbeat"
      # A second console on the same database is refused, naming the first.
      local status=0
      "$root/usr/bin/crmserver-expo" --headless >"$work/second.log" 2>&1 || status=$?
      [ "$status" != 0 ] || fail "a second console was not refused"
      grep -q "$(hostname)" "$work/second.log" || { cat "$work/second.log"; fail "the refusal does not name the host"; } ;;
    "systemctl --user stop crmserver-expo.service")
      [ "$(app_sql "select count(*) from T_ServerHeartbeat")" = 0 ] ||
        fail "the stopped console left its heartbeat" ;;
    "sudo install -D -m 644 client-Config.ini /etc/xdg/veloran-crm/Config.ini")
      # A new user of the machine starts from it and reaches the login on the team database.
      local out
      out=$(HOME="$work/newuser" XDG_CONFIG_HOME="$work/newuser/.config" \
        XDG_DATA_HOME="$work/newuser/.local/share" crmclient-expo --check-start 2>&1 || true)
      grep -q '已到达窗口: Frm_Login' <<<"$out" || { echo "$out"; fail "a new user did not reach the login"; }
      ! grep -q DBOwner "$work/newuser/.config/veloran-crm/Config.ini" || fail "the owner's login went to the clients" ;;
    "sudo apt-get remove veloran-crm")
      [ ! -e "$root/usr/bin/crmclient" ] || fail "the programs are still installed" ;;
  esac
}

# --- The guide, command by command. ---
pg_clean
mapfile -t lines < <(awk '/^```sh$/ { f = 1; next } /^```$/ { f = 0 } f && NF && !/^#/' "$src/docs/install.md")
[ "${#lines[@]}" -gt 10 ] || fail "no commands found in docs/install.md"
cd "$tree"
started=$SECONDS
for line in "${lines[@]}"; do
  echo "+ $line"
  t=$SECONDS
  eval "$line" >"$work/last.out" 2>&1 || { cat "$work/last.out"; fail "failed: $line"; }
  sed 's/^/    /' "$work/last.out" | tail -5
  after "$line"
  echo "  ($((SECONDS - t)) s)"
done
echo "package-test: ${#lines[@]} commands of docs/install.md ran in $((SECONDS - started)) s"
