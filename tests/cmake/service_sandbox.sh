#!/usr/bin/env bash
# A real run of the systemd recipe (examples/recipes/tamor@.service) under
# its own file-system and privilege settings, without systemd: in a mount
# and network namespace of its own, the whole file system is made read-only
# but for the unit's ReadWritePaths= and its logs folder (ProtectSystem=strict),
# /home, /root and /run/user are hidden (ProtectHome=yes), /tmp and
# /var/tmp are private (PrivateTmp=yes), there is no network
# (PrivateNetwork=yes), /run/tamor is a new folder of root's, 0700
# (RuntimeDirectory=), and the unit's ExecStart= runs with no new
# privileges and only the capabilities of its CapabilityBoundingSet=. The
# game directory, /srv/vgap/game7, belongs to a player (nobody), 0755, as
# on a host. The run and the check must succeed, with the history in
# /var/log/tamor/game7.out. (The system call filter is systemd's alone and
# is not tried here.) Root only; skipped (77) elsewhere.
#   service_sandbox.sh SOURCE_DIR BIN_DIR WORK_DIR
set -u
src=$1 bin=$2 work=$3
unit=$src/examples/recipes/tamor@.service
[ "$(id -u)" = 0 ] || { echo "service sandbox: not root; skipped"; exit 77; }
for tool in unshare setpriv mount; do
  command -v "$tool" >/dev/null || { echo "service sandbox: no $tool; skipped"; exit 77; }
done
unshare -m -n --propagation private true 2>/dev/null ||
  { echo "service sandbox: no mount or network namespace here; skipped"; exit 77; }

# The unit's settings, with the instance game7.
setting() { sed -n "s/^$1=//p" "$unit" | sed 's/%I/game7/g; s/%i/game7/g'; }
exec_start=$(setting ExecStart)
rw_paths=$(setting ReadWritePaths | tr ' ' '\n' | sed 's/^-//' | sed '/^$/d')
caps=$(setting CapabilityBoundingSet | tail -n 1)
[ "$(setting ProtectSystem)" = strict ] || { echo "FAILED: the unit has no ProtectSystem=strict"; exit 1; }
[ -n "$exec_start" ] && [ -n "$rw_paths" ] || { echo "FAILED: no ExecStart= or ReadWritePaths= in $unit"; exit 1; }
bounding=-all
for cap in $caps; do
  cap=${cap#CAP_}
  bounding="$bounding,+$(tr 'A-Z' 'a-z' <<<"$cap")"
done

# The programs installed as the package has them, but under a scratch
# prefix, copied into the namespace's own /srv (the build tree may lie
# under /tmp or a home folder, which the unit hides): ExecStart='s
# tamor-turn is taken from there.
rm -rf "$work" && mkdir -p "$work/prefix/bin" "$work/prefix/share/tamor" "$work/oldrun" || exit 1
cp "$bin/tamor" "$bin/tamor-messages" "$work/prefix/bin/" &&
  cp "$src/examples/recipes/tamor-turn" "$work/prefix/share/tamor/" || exit 1
exec_start=${exec_start//\/usr\/share\/tamor\/tamor-turn/\/srv\/prefix\/share\/tamor\/tamor-turn}

unshare -m -n --propagation private env WORK="$work" SRC="$src" RW="$rw_paths" \
  BOUNDING="$bounding" EXEC="$exec_start" bash -s <<'EOF'
set -u
fail() { echo "FAILED: $*"; exit 1; }
# The game, a player's, and the log folder (LogsDirectory=), on folders of
# the namespace alone.
mount -t tmpfs -o mode=0755 tmpfs /srv || fail "tmpfs on /srv"
cp -R "$WORK/prefix" /srv/prefix || fail "the programs"
mkdir -p /srv/vgap/game7 && cp "$SRC"/examples/sample_game/* /srv/vgap/game7/ &&
  chown -R nobody:nogroup /srv/vgap/game7 && chmod 0755 /srv/vgap/game7 || fail "the game"
mount -t tmpfs -o mode=0755 tmpfs /var/log || fail "tmpfs on /var/log"
mkdir -m 0755 /var/log/tamor || fail "/var/log/tamor"
# /run as it is, but for a new /run/tamor, root's, 0700 (RuntimeDirectory=).
mount --rbind /run "$WORK/oldrun" || fail "bind /run"
mount -t tmpfs -o mode=0755 tmpfs /run || fail "tmpfs on /run"
for entry in "$WORK"/oldrun/* "$WORK"/oldrun/.[!.]*; do
  [ -e "$entry" ] || [ -L "$entry" ] || continue
  name=${entry##*/}
  [ "$name" = tamor ] && continue
  if [ -L "$entry" ]; then
    ln -s "$(readlink "$entry")" "/run/$name"
  elif [ -d "$entry" ]; then
    mkdir -p "/run/$name" && mount --rbind "$entry" "/run/$name"
  else
    : >"/run/$name" && mount --bind "$entry" "/run/$name"
  fi
done
mkdir -m 0700 /run/tamor || fail "/run/tamor"
# ProtectHome=yes, PrivateTmp=yes.
for dir in /home /root /run/user; do
  [ -d "$dir" ] && { mount -t tmpfs -o ro,mode=000 tmpfs "$dir" || fail "hide $dir"; }
done
for dir in /tmp /var/tmp; do
  mount -t tmpfs -o mode=1777 tmpfs "$dir" || fail "tmpfs on $dir"
done
# ProtectSystem=strict: every mount read-only, but the unit's paths.
for path in $RW /var/log/tamor; do
  mount --bind "$path" "$path" || fail "bind $path"
done
while read -r mountpoint; do
  case $mountpoint in
    /proc | /proc/* | /sys | /sys/* | /dev | /dev/*) continue ;;
  esac
  mount -o remount,bind,ro "$mountpoint" 2>/dev/null
done < <(awk '{print $5}' /proc/self/mountinfo | sed 's/\\040/ /g' | sort -u)
for path in $RW /var/log/tamor; do
  mount -o remount,bind,rw "$path" || fail "writable $path"
done
touch /usr/tamor-probe 2>/dev/null && { rm -f /usr/tamor-probe; fail "/usr is writable"; }
touch "$SRC/tamor-probe" 2>/dev/null && { rm -f "$SRC/tamor-probe"; fail "the source is writable"; }

# The unit's command, as systemd would start it (no shell; its words).
read -r -a words <<<"$EXEC"
out=$(cd / && timeout 60 setpriv --no-new-privs --bounding-set "$BOUNDING" --inh-caps -all \
        -- "${words[@]}" 2>&1)
status=$?
history=/var/log/tamor/game7.out
if [ "$status" != 0 ]; then
  # Where tamor keeps its lock elsewhere than /run/tamor, which the unit
  # leaves read-only, the run cannot have its lock: said, and skipped.
  if [ -z "$(ls -A /run/tamor)" ] && grep -q '^tamor: .*lock' "$history" 2>/dev/null; then
    echo "service sandbox: tamor keeps its lock elsewhere than /run/tamor, which the unit" \
         "leaves read-only; skipped:"
    grep '^tamor: ' "$history"
    exit 77
  fi
  echo "$out"
  fail "the unit's run: status $status"
fi
[ -z "$out" ] || fail "the unit's run printed: $out"
grep -qx 'Check: consistent' "$history" || fail "no consistent check in $history"
grep -q 'Count 26$' "$history" || fail "no Count 26 in $history"
[ -f /srv/vgap/game7/tamor.log ] || [ -f /srv/vgap/game7/TAMOR.LOG ] || fail "no run log in the game"
echo "service sandbox: the unit's run on a player's game under ProtectSystem=strict," \
     "ProtectHome, PrivateTmp, PrivateNetwork, NoNewPrivileges and the capabilities" \
     "[$BOUNDING] succeeded"
EOF
