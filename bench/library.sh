#!/usr/bin/env bash
# Library-run benchmark: what a large list costs before the first ffmpeg starts, and what a
# plan costs.
#
#   bash bench/library.sh              # 50 000 rows to the first child, a plan of 10 000 files
#   ROWS=20000 PLAN_ROWS=5000 bash bench/library.sh
#
# The inputs are empty .ape files in folders of 100, the outputs go beside them (planning
# looks at names and the file system only; no input is decoded). "To the first child": velmora-cli loads a .lst of ROWS
# files and runs; its ffmpeg is a stand-in that, the moment it is started, reads the CPU time
# (user + system) and the peak resident memory (VmHWM) of its parent from /proc and ends the
# run with SIGTERM. The plan: velmora-cli -PLAN=file over a .lst of PLAN_ROWS files, timed
# with /usr/bin/time (elapsed, CPU, peak memory). Each is run RUNS times (default 3); the
# figures are medians. Targets: under 2 s of CPU and 150 MiB to the first child for 50 000
# rows; a plan of 10 000 files under 1 s.
#
# Needs: python3, /usr/bin/time (Debian's time package), cmake and ninja to build.
set -euo pipefail
cd "$(dirname "$0")/.."
ROWS=${ROWS:-50000}
PLAN_ROWS=${PLAN_ROWS:-10000}
RUNS=${RUNS:-3}

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target velmora-cli -j"${JOBS:-2}" >/dev/null

W=${BENCH_DIR:-$(mktemp -d /tmp/velmora-library.XXXXXX)}
mkdir -p "$W"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$W"' EXIT

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); load average $(cut -d' ' -f1-3 /proc/loadavg)"

# A private program folder: no settings of the user's are read.
APP=$W/app
mkdir -p "$APP"
cp build/Velmora/velmora-cli "$APP/"
cp -r build/Velmora/lang build/Velmora/data "$APP/"

# $1 rows: empty APE files in folders of 100, listed in $W/list-$1.lst.
make_list() {
  local n=$1 list=$W/list-$1.lst
  [ -f "$list" ] && return
  python3 - "$W/files" "$n" "$list" <<'EOF'
import os, sys
root, n, lst = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(lst, 'w') as out:
    for i in range(n):
        d = os.path.join(root, 'album%04d' % (i // 100))
        os.makedirs(d, exist_ok=True)
        f = os.path.join(d, 'track%02d.ape' % (i % 100))
        if not os.path.exists(f):
            open(f, 'w').close()
        out.write(f + '\n')
EOF
}

# The stand-in: measures its parent and ends the run.
STANDIN=$W/first-child
cat > "$STANDIN" <<EOF
#!/usr/bin/python3
import os, signal
ppid = os.getppid()
stat = open('/proc/%d/stat' % ppid).read()
fields = stat[stat.rindex(')') + 2:].split()
tick = os.sysconf('SC_CLK_TCK')
cpu = (int(fields[11]) + int(fields[12])) / tick
hwm = [l.split()[1] for l in open('/proc/%d/status' % ppid) if l.startswith('VmHWM:')][0]
with open('$W/first-child.out', 'a') as out:
    out.write('%.2f %d\n' % (cpu, int(hwm) // 1024))
os.kill(ppid, signal.SIGTERM)
EOF
chmod +x "$STANDIN"

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

make_list "$ROWS"
rm -f "$W/first-child.out"
for _ in $(seq "$RUNS"); do
  set +e
  "$APP/velmora-cli" -AUTOCONVERT -AUTOCLOSE -SILENT=2 -PARALLEL=1 \
    -FFMPEG="$STANDIN" "$W/list-$ROWS.lst" 2>/dev/null
  rc=$?
  set -e
  [ "$rc" = 143 ] || echo "unexpected exit status $rc" >&2
done
cpu=$(cut -d' ' -f1 "$W/first-child.out" | median)
mem=$(cut -d' ' -f2 "$W/first-child.out" | median)
echo "$ROWS rows from a .lst to the first child: ${cpu} s CPU, ${mem} MiB peak (target < 2 s, < 150 MiB)"

make_list "$PLAN_ROWS"
: > "$W/plan.times"
for _ in $(seq "$RUNS"); do
  /usr/bin/time -f '%e %U %S %M' -a -o "$W/plan.times" \
    "$APP/velmora-cli" -PLAN="$W/plan.jsonl" -FFMPEG="$STANDIN" \
    "$W/list-$PLAN_ROWS.lst" 2>/dev/null
done
lines=$(wc -l < "$W/plan.jsonl")
elapsed=$(awk '{ print $1 }' "$W/plan.times" | median)
cpu=$(awk '{ print $2 + $3 }' "$W/plan.times" | median)
mem=$(awk '{ print int($4 / 1024) }' "$W/plan.times" | median)
echo "plan of $PLAN_ROWS files ($lines lines): ${elapsed} s elapsed, ${cpu} s CPU, ${mem} MiB peak (target < 1 s)"
