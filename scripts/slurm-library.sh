#!/usr/bin/env bash
# The Slurm array recipe of the README, run for real on this one machine: a one-node Slurm
# cluster of its own (MUNGE and Slurm from Debian, a private key, socket, configuration,
# state and ports), a library of three albums made with ffmpeg (two folders of APE files and
# a disc image with its CUE sheet), `sbatch --array=1-4` running velmora-cli -SLICE, a wait for
# the array, one plain run over a copy of the library, and a comparison of every output
# (decoded audio, ID3 frames, names, playlist). The daemons are stopped at the end, whatever
# happens. Not part of the test run.
#
#   bash scripts/slurm-library.sh          # as root on Debian 12, from anywhere
#   KEEP=1 bash scripts/slurm-library.sh   # keep the folder (logs, outputs) afterwards
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SLICES=${SLICES:-4}

if [ "$(id -u)" -ne 0 ]; then
  echo "run as root: it starts munged (as user munge) and the Slurm daemons" >&2
  exit 64
fi

missing=()
for p in slurm-wlm munge ffmpeg python3-mutagen cmake ninja-build; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target velmora-cli -j"${JOBS:-2}" >/dev/null

W=$(mktemp -d /tmp/velmora-slurm.XXXXXX)
chmod 755 "$W"
HOST=$(hostname -s)
CTLD_PID="" SLURMD_PID=""
cleanup() {
  set +e
  [ -n "$SLURMD_PID" ] && kill "$SLURMD_PID" 2>/dev/null
  [ -n "$CTLD_PID" ] && kill "$CTLD_PID" 2>/dev/null
  [ -f "$W/munge/munged.pid" ] && kill "$(cat "$W/munge/munged.pid")" 2>/dev/null
  sleep 1
  if [ -n "${KEEP:-}" ]; then echo "kept: $W"; else rm -rf "$W"; fi
}
trap cleanup EXIT

# MUNGE: a key, socket and daemon of its own, so a munged already running is not touched.
mkdir -p "$W/munge"
dd if=/dev/urandom of="$W/munge/munge.key" bs=1024 count=1 status=none
chown -R munge:munge "$W/munge"
chmod 755 "$W/munge"  # the socket must be reachable by every user; the key stays 0400
chmod 400 "$W/munge/munge.key"
runuser -u munge -- /usr/sbin/munged --key-file="$W/munge/munge.key" \
  --socket="$W/munge/munge.socket" --pid-file="$W/munge/munged.pid" \
  --log-file="$W/munge/munged.log" --seed-file="$W/munge/munged.seed"
for _ in $(seq 50); do [ -S "$W/munge/munge.socket" ] && break; sleep 0.1; done

# Slurm: one node, its own ports, files and state.
mkdir -p "$W/state" "$W/spool" "$W/log"
MEM=$(free -m | awk '/^Mem:/ { print int($2 * 0.8) }')
export SLURM_CONF=$W/slurm.conf
cat > "$SLURM_CONF" <<EOF
ClusterName=velmora
SlurmctldHost=$HOST
SlurmctldPort=16817
SlurmdPort=16818
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$W/munge/munge.socket
StateSaveLocation=$W/state
SlurmdSpoolDir=$W/spool
SlurmctldPidFile=$W/slurmctld.pid
SlurmdPidFile=$W/slurmd.pid
SlurmctldLogFile=$W/log/ctld.log
SlurmdLogFile=$W/log/d.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
NodeName=$HOST CPUs=$(nproc) RealMemory=$MEM State=UNKNOWN
PartitionName=debug Nodes=$HOST Default=YES MaxTime=INFINITE State=UP
EOF
/usr/sbin/slurmctld -D -i -f "$SLURM_CONF" >>"$W/log/ctld.out" 2>&1 &
CTLD_PID=$!
/usr/sbin/slurmd -D -f "$SLURM_CONF" >>"$W/log/d.out" 2>&1 &
SLURMD_PID=$!
for _ in $(seq 100); do
  sinfo -h -o '%T' 2>/dev/null | grep -qE '^(idle|mixed|allocated)' && break
  sleep 0.2
done
echo "cluster: $(sinfo -h -o '%N %T %c CPUs' 2>&1)"

# The program folder and the library, twice: one for the array, one for the plain run.
mkdir -p "$W/app"
cp build/Velmora/velmora-cli "$W/app/"
cp -r build/Velmora/lang build/Velmora/data "$W/app/"
make_library() {
  local r=$1
  mkdir -p "$r/A" "$r/B" "$r/C"
  for f in A/01 A/02 B/01 B/02 B/03; do
    ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=440:duration=3" -f wav "$r/$f.ape"
  done
  /usr/bin/python3 -c "from mutagen.apev2 import APEv2; t = APEv2(); t['Artist'] = 'Somebody'; \
t['Title'] = 'Bee'; t.save('$r/B/02.ape')"
  ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=330:duration=12" "$r/C/disc.wav"
  printf 'TITLE "Disc"\r\nPERFORMER "Band"\r\nFILE "disc.wav" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE "One"\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE "Two"\r\n    INDEX 00 00:03:00\r\n    INDEX 01 00:04:00\r\n  TRACK 03 AUDIO\r\n    TITLE "Three"\r\n    INDEX 01 00:08:00\r\n' >"$r/C/disc.cue"
  printf '%s\n' "$r/A/01.ape" "$r/A/02.ape" "$r/B/01.ape" "$r/B/02.ape" "$r/B/03.ape" \
    "$r/C/disc.cue" >"$r/library.lst"
}
make_library "$W/lib"
make_library "$W/plain"

# The recipe of the README.
cat > "$W/velmora-array.sh" <<EOF
#!/bin/sh
#SBATCH --job-name=velmora
#SBATCH --array=1-$SLICES
#SBATCH --cpus-per-task=1
#SBATCH --output=$W/log/slice-%a.out
exec "$W/app/velmora-cli" -AUTOCONVERT -AUTOCLOSE -SILENT=2 -OVERWRITE=UPDATE \\
  -SLICE="\$SLURM_ARRAY_TASK_ID/\$SLURM_ARRAY_TASK_COUNT" \\
  -REPORT="$W/log/report-\$SLURM_ARRAY_TASK_ID.jsonl" "$W/lib/library.lst"
EOF
JOB=$(sbatch --parsable "$W/velmora-array.sh")
echo "submitted: array job $JOB, tasks 1-$SLICES"
for _ in $(seq 600); do
  [ -z "$(squeue -h -j "$JOB" 2>/dev/null)" ] && break
  sleep 1
done
sleep 1
echo "tasks:"
for i in $(seq "$SLICES"); do
  summary=$(tail -n 1 "$W/log/report-$i.jsonl" 2>/dev/null || echo "no report")
  echo "  $i: $summary"
done

set +e
"$W/app/velmora-cli" -AUTOCONVERT -AUTOCLOSE -SILENT=2 -OVERWRITE=UPDATE "$W/plain/library.lst"
echo "plain run: exit status $?"
set -e

# Every output: decoded audio (SHA-1 of the samples), ID3 frames, playlists with the root
# written <root>.
describe() {
  local r=$1
  (cd "$r" && find . -type f ! -name '*.ape' ! -name '*.cue' ! -name 'disc.wav' \
     ! -name 'library.lst' | sort) | while read -r f; do
    case "$f" in
      *.m3u) echo "$f $(sed "s#$r#<root>#g" "$r/$f" | sha1sum | cut -d' ' -f1)" ;;
      *) echo "$f $(ffmpeg -nostdin -v error -i "$r/$f" -f s16le - | sha1sum | cut -d' ' -f1)" \
           "$(/usr/bin/python3 -c "import sys; from mutagen.id3 import ID3; \
print(';'.join(sorted('%s=%s' % (k, v) for k, v in ID3(sys.argv[1]).items())))" "$r/$f" | sha1sum | cut -d' ' -f1)" ;;
    esac
  done
}
describe "$W/lib" >"$W/lib.txt"
describe "$W/plain" >"$W/plain.txt"
echo "outputs of the array: $(wc -l <"$W/lib.txt"), of the plain run: $(wc -l <"$W/plain.txt")"
if cmp -s "$W/lib.txt" "$W/plain.txt"; then
  echo "SAME: the $SLICES array tasks made exactly the outputs of one plain run"
  sed 's/^/  /' "$W/lib.txt"
else
  echo "DIFFERENT:"
  diff "$W/plain.txt" "$W/lib.txt" || true
  exit 1
fi
