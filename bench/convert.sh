#!/usr/bin/env bash
# Conversion benchmark: Velmora's unattended runs against the same ffmpeg commands run back
# to back and two at a time, on test audio made here with ffmpeg.
#
#   bash bench/convert.sh                  # everything, 3 runs of each command (medians)
#   RUNS=5 bash bench/convert.sh batch cue # chosen sections only
#   SCALE=0.05 bash bench/convert.sh       # every length scaled down: a quick check of the script
#
# Sections:
#   batch   12 five-minute FLAC files to MP3 (LAME -V 2)
#   tiny    100 one-second FLAC files to MP3
#   cue     a 60-minute, 15-track FLAC image split to MP3: Velmora, the same commands back to
#           back and two at a time, the commands of the form that seeks after opening the
#           input (Velmora before the engine; the baseline of the split targets), and shnsplit
#           (Debian's shntool, with lame) when installed
#   series  the split of 10, 30, 60 and 120-minute images to WAV, Velmora and the seek-after
#           form: seconds per image minute show linear (or square) growth
#   listfill  filling the file list with 10 000 files: time and peak memory (bench_listfill)
#   verify  the proof of the 60-minute image: the checksums of all 15 tracks (in the three gap
#           layouts of rip logs and as the sheet cuts them) from one decode (bench_verify),
#           against ffmpeg decoding the image once to nothing and once to PCM
#   proof   the 60-minute split to WAV and to MP3 with the proof of its tracks (-VERIFY) and
#           without it (-VERIFY=OFF): wall and CPU time (Velmora and its children), the ffmpeg
#           runs that decoded to PCM, against one ffmpeg decoding the image to PCM. The other
#           split sections run with -VERIFY=OFF: they time the split itself.
#
# Every command runs once per round, in turn, so a slower spell of the machine hits all of
# them alike; the figures are medians over the rounds. The machine's load average is printed
# with each section: quote figures only from a quiet machine. Velmora runs from a private
# copy of the program folder whose Velmora.ini sets ParallelConversions (PARALLEL, default -1:
# one per core) and AcceptAllMediaFiles=1 (the inputs are FLAC).
#
# Needs: ffmpeg, cmake and ninja (to build); optional shntool, flac and lame
# for the shnsplit peer (apt-get install shntool flac lame).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
RUNS=${RUNS:-3}
SCALE=${SCALE:-1}
PARALLEL=${PARALLEL:--1}
SECTIONS=("$@")
[ ${#SECTIONS[@]} -gt 0 ] || SECTIONS=(batch tiny cue series listfill verify proof)

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Everything is built up front, so no build runs beside the timed commands.
cmake --build build --target velmora bench_listfill bench_verify -j"${JOBS:-2}" >/dev/null

W=${BENCH_DIR:-$(mktemp -d /tmp/velmora-bench.XXXXXX)}
mkdir -p "$W"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$W"' EXIT

cores=$(nproc)
echo "Machine: $cores cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(free -g | awk '/^Mem:/{print $2}') GiB"
echo "ffmpeg: $(ffmpeg -version | head -1 | cut -d' ' -f3); runs per command: $RUNS; scale: $SCALE; ParallelConversions=$PARALLEL"

# ---------------------------------------------------------------------------------------
# Helpers

secs() { awk -v s="$1" -v k="$SCALE" 'BEGIN { v = s * k; if (v < 1) v = 1; printf "%d", v }'; }

# A stereo pink-noise FLAC file of $2 seconds (two different channels, so nothing is free
# for the encoder).
make_flac() {
  ffmpeg -nostdin -v error -y -f lavfi -i "anoisesrc=d=$2:c=pink:r=44100:a=0.2:s=$3" \
    -f lavfi -i "anoisesrc=d=$2:c=pink:r=44100:a=0.2:s=$((10#$3 + 7919))" \
    -filter_complex '[0][1]join=inputs=2:channel_layout=stereo' -sample_fmt s16 -c:a flac "$1"
}

# frames -> "mm:ss:ff" (CUE) and the time texts Velmora gives ffmpeg.
msf() { printf '%02d:%02d:%02d' $(($1 / 4500)) $(($1 / 75 % 60)) $(($1 % 75)); }
us_time() { # frames -> hh:mm:ss.uuuuuu (frames / 75 s to the microsecond)
  local us=$((($1 * 80000 + 3) / 6))
  printf '%02d:%02d:%02d.%06d' $((us / 3600000000)) $((us / 60000000 % 60)) $((us / 1000000 % 60)) $((us % 1000000))
}
ms_time() { # frames -> hh:mm:ss.zzz (the milliseconds the list shows)
  local ms=$((($1 * 80 + 3) / 6))
  printf '%02d:%02d:%02d.%03d' $((ms / 3600000)) $((ms / 60000 % 60)) $((ms / 1000 % 60)) $((ms % 1000))
}

# A private program folder: the executable, lang/, data/, styles/, a settings file and the
# encoder profiles of the benchmark.
APP=$W/app
rm -rf "$APP"
mkdir -p "$APP/profiles"
cp build/Velmora/velmora "$APP/"
cp build/bench/bench_listfill build/bench/bench_verify "$W/"
for d in lang data styles; do cp -r "build/Velmora/$d" "$APP/"; done
printf '[MAIN]\r\nParallelConversions=%s\r\nAcceptAllMediaFiles=1\r\n' "$PARALLEL" >"$APP/Velmora.ini"
profile() { # name format(MP3|WAV)
  printf '[MAIN]\r\nAppName=Velmora\r\n[AUDIO]\r\nOutputFormat=%s\r\nAudioBitrate=\r\nAudioBitrateMode=2\r\nLamePreset=3\r\nAudioSampling=0\r\nAudioChannels=0\r\nVolume=100\r\n' "$2" >"$APP/profiles/$1.ini"
}
profile BenchMP3 MP3
profile BenchWAV WAV
MP3_ARGS=(-vn -sn -c:a libmp3lame -q:a 2)
WAV_ARGS=(-vn -sn)

velmora() { # profile outdir inputs...
  local prof=$1 out=$2
  shift 2
  rm -rf "$out" && mkdir -p "$out"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$APP/velmora" -AUTOCONVERT -AUTOCLOSE \
    -SILENT=2 -OVERWRITE=OVERWRITE -PROFILE="$prof" -OUTDIR="$out" ${VERIFY:--VERIFY=OFF} "$@" \
    2>>"$W/velmora.log"
}

# Runs a file of commands (one per line) one after the other, or $2 at a time.
run_list() { xargs -a "$1" -d '\n' -P "${2:-1}" -I{} sh -c '{}' >>"$W/peers.log" 2>&1; }

# measure LABEL... : the commands given as functions cmd_<i>; each round runs each once.
declare -a LABELS
declare -A TIMES
round_robin() {
  local n=${#LABELS[@]} r i t t0
  for ((r = 1; r <= RUNS; r++)); do
    for ((i = 0; i < n; i++)); do
      "prep_$i" 2>/dev/null || true
      t0=$EPOCHREALTIME
      "cmd_$i" >/dev/null 2>&1 || echo "  ${LABELS[$i]}: exit status $?" >&2
      t=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
      TIMES[$i]="${TIMES[$i]:-} $t"
    done
  done
}
median() { tr ' ' '\n' <<<"$1" | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else printf "%.2f\n", (a[NR/2]+a[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# Prints the table: label, median, each run; the ratios of row 0 (Velmora) to every other.
report() {
  local n=${#LABELS[@]} i m0
  printf '  %-44s %9s   %s\n' "" "median s" "runs"
  for ((i = 0; i < n; i++)); do
    printf '  %-44s %9s   %s\n' "${LABELS[$i]}" "$(median "${TIMES[$i]}")" "${TIMES[$i]# }"
  done
  m0=$(median "${TIMES[0]}")
  for ((i = 1; i < n; i++)); do
    printf '  ratio %-38s %9s\n' "Velmora / ${LABELS[$i]}" "$(ratio "$m0" "$(median "${TIMES[$i]}")")"
  done
}
reset_table() {
  LABELS=()
  TIMES=()
  for f in $(declare -F | awk '/ (cmd|prep)_[0-9]+$/{print $3}'); do unset -f "$f"; done
}
load() { cut -d' ' -f1-3 /proc/loadavg; }
section() { echo; echo "== $1   (load average $(load))"; }

has_shnsplit() { command -v shnsplit >/dev/null && command -v flac >/dev/null; }

# A sheet of $3 tracks evenly over $2 seconds of image $1 (FILE line: the image's name).
# Starts fall on odd frames, as on real discs. Writes the track starts (frames) to $1.starts.
make_sheet() {
  local image=$1 total=$(( $2 * 75 )) n=$3 k start
  local sheet=${image%.*}.cue
  {
    printf 'PERFORMER "Bench"\r\nTITLE "Image %s"\r\nFILE "%s" WAVE\r\n' "$(basename "$image")" "$(basename "$image")"
    for ((k = 0; k < n; k++)); do
      start=$((k == 0 ? 0 : k * total / n + 37))
      printf '  TRACK %02d AUDIO\r\n    TITLE "Track %d"\r\n    INDEX 01 %s\r\n' $((k + 1)) $((k + 1)) "$(msf $start)"
    done
  } >"$sheet"
  for ((k = 0; k < n; k++)); do echo $((k == 0 ? 0 : k * total / n + 37)); done >"$image.starts"
}

# The ffmpeg commands of a split: $1 image, $2 out folder, $3 ext, $4 new|old, args after --.
split_commands() {
  local image=$1 out=$2 ext=$3 form=$4
  shift 5
  local -a starts
  mapfile -t starts <"$image.starts"
  local n=${#starts[@]} k s e
  for ((k = 0; k < n; k++)); do
    s=${starts[$k]}
    local name
    name=$(printf '%s/%02d.%s' "$out" $((k + 1)) "$ext")
    if [ "$form" = new ]; then
      local t=""
      [ $((k + 1)) -lt "$n" ] && t="-t $(us_time $((starts[k + 1] - s)))"
      echo "ffmpeg -nostdin -y -ss $(us_time "$s") -i '$image' $* $t '$name'"
    else
      local t=""
      [ $((k + 1)) -lt "$n" ] && t="-t $(ms_time $((starts[k + 1] - s)))"
      echo "ffmpeg -nostdin -y -i '$image' $* -ss $(ms_time "$s") $t '$name'"
    fi
  done
}

in_sections() { local s; for s in "${SECTIONS[@]}"; do [ "$s" = "$1" ] && return 0; done; return 1; }

# Times Velmora on the FLAC files in DIR/in against the same ffmpeg commands run back to back
# and two at a time. Arguments: DIR, the section's title, the target line.
files_against_ffmpeg() {
  local d=$1
  : >"$d/cmds"
  for f in "$d"/in/*.flac; do
    echo "ffmpeg -nostdin -y -i '$f' ${MP3_ARGS[*]} '$d/peer/$(basename "${f%.flac}").mp3'" >>"$d/cmds"
  done
  section "$2"
  reset_table
  LABELS=("Velmora" "ffmpeg back to back" "ffmpeg two at a time")
  eval "cmd_0() { velmora BenchMP3 '$d/out' '$d'/in/*.flac; }"
  eval "prep_1() { rm -rf '$d/peer'; mkdir -p '$d/peer'; }; cmd_1() { run_list '$d/cmds' 1; }"
  eval "prep_2() { rm -rf '$d/peer'; mkdir -p '$d/peer'; }; cmd_2() { run_list '$d/cmds' 2; }"
  round_robin
  report
  echo "  target: $3; outputs: $(ls "$d/out" | wc -l)"
}

# ---------------------------------------------------------------------------------------
if in_sections batch; then
  d=$W/batch
  mkdir -p "$d/in"
  len=$(secs 300)
  for i in $(seq -w 1 12); do make_flac "$d/in/song$i.flac" "$len" "$i"; done
  files_against_ffmpeg "$d" "12 files of ${len} s, FLAC to MP3 (LAME -V 2)" \
    "Velmora / two at a time <= 1.10"
  rm -rf "$d"
fi

if in_sections tiny; then
  d=$W/tiny
  mkdir -p "$d/in"
  make_flac "$d/one.flac" 1 3
  for i in $(seq -w 1 100); do cp "$d/one.flac" "$d/in/tiny$i.flac"; done
  files_against_ffmpeg "$d" "100 files of 1 s, FLAC to MP3" "Velmora / ffmpeg back to back <= 1.20"
  rm -rf "$d"
fi

# Images for the split sections: the longest is made once, the shorter ones cut from it.
make_images() {
  local d=$W/images m
  [ -f "$d/image120.flac" ] && return 0
  mkdir -p "$d"
  make_flac "$d/image120.flac" "$(secs 7200)" 11
  # Cut by encoding again: a stream copy keeps the long image's length in the FLAC header.
  for m in 10 30 60; do
    ffmpeg -nostdin -v error -y -i "$d/image120.flac" -t "$(secs $((m * 60)))" -sample_fmt s16 -c:a flac "$d/image$m.flac"
  done
  for m in 10 30 60 120; do make_sheet "$d/image$m.flac" "$(secs $((m * 60)))" 15; done
}

if in_sections cue; then
  make_images
  d=$W/cue
  img=$W/images/image60.flac
  mkdir -p "$d"
  split_commands "$img" "$d/peer" mp3 new -- "${MP3_ARGS[@]}" >"$d/new"
  split_commands "$img" "$d/peer" mp3 old -- "${MP3_ARGS[@]}" >"$d/old"
  section "CUE split: $(secs 3600) s image, 15 tracks, FLAC to MP3"
  reset_table
  LABELS=("Velmora" "ffmpeg back to back" "ffmpeg two at a time" "seek after the input, back to back")
  eval "cmd_0() { velmora BenchMP3 '$d/out' '${img%.flac}.cue'; }"
  eval "prep_1() { rm -rf '$d/peer'; mkdir -p '$d/peer'; }; cmd_1() { run_list '$d/new' 1; }"
  eval "prep_2() { rm -rf '$d/peer'; mkdir -p '$d/peer'; }; cmd_2() { run_list '$d/new' 2; }"
  eval "prep_3() { rm -rf '$d/peer'; mkdir -p '$d/peer'; }; cmd_3() { run_list '$d/old' 1; }"
  if has_shnsplit && command -v lame >/dev/null; then
    LABELS+=("shnsplit + lame")
    eval "prep_4() { rm -rf '$d/shn'; mkdir -p '$d/shn'; }; cmd_4() { shnsplit -q -O always -d '$d/shn' -f '${img%.flac}.cue' -o 'cust ext=mp3 lame --quiet -V 2 - %f' '$img' >>'$W/peers.log' 2>&1; }"
  else
    echo "  (shnsplit, flac or lame not installed: the shnsplit peer is left out)"
  fi
  round_robin
  report
  echo "  target: Velmora / seek after the input <= 0.60; outputs: $(ls "$d/out" | grep -c '\.mp3$')"
  rm -rf "$d"
fi

if in_sections series; then
  make_images
  d=$W/series
  mkdir -p "$d"
  section "CUE split to WAV, 15 tracks: growth with the image length"
  printf '  %-8s %12s %12s %14s %14s %12s\n' "image" "Velmora s" "per min" "seek-after s" "per min" "shnsplit s"
  for m in 10 30 60 120; do
    img=$W/images/image$m.flac
    split_commands "$img" "$d/peer" wav old -- "${WAV_ARGS[@]}" >"$d/old"
    reset_table
    LABELS=("Velmora" "seek after the input")
    eval "cmd_0() { velmora BenchWAV '$d/out' '${img%.flac}.cue'; }"
    eval "prep_1() { rm -rf '$d/peer'; mkdir -p '$d/peer'; }; cmd_1() { run_list '$d/old' 1; }"
    if has_shnsplit; then
      LABELS+=("shnsplit")
      eval "prep_2() { rm -rf '$d/shn'; mkdir -p '$d/shn'; }; cmd_2() { shnsplit -q -O always -d '$d/shn' -f '${img%.flac}.cue' -o wav '$img' >>'$W/peers.log' 2>&1; }"
    fi
    round_robin
    v=$(median "${TIMES[0]}")
    o=$(median "${TIMES[1]}")
    s=$([ ${#LABELS[@]} -gt 2 ] && median "${TIMES[2]}" || echo -)
    mins=$(awk -v s="$(secs $((m * 60)))" 'BEGIN { printf "%.2f", s / 60 }')
    printf '  %-8s %12s %12s %14s %14s %12s\n' "$m min" "$v" "$(ratio "$v" "$mins")" "$o" "$(ratio "$o" "$mins")" "$s"
  done
  echo "  (per min: seconds per minute of image; constant = linear growth)"
  rm -rf "$d"
fi

if in_sections verify; then
  make_images
  img=$W/images/image60.flac
  section "Proof of a $(secs 3600) s image, 15 tracks: every track's checksums from one decode"
  reset_table
  : >"$W/verify.log"
  LABELS=("Velmora proof (bench_verify)" "ffmpeg decoding to PCM" "ffmpeg decoding to nothing")
  eval "cmd_0() { '$W/bench_verify' ffmpeg '${img%.flac}.cue' >>'$W/verify.log'; }"
  eval "cmd_1() { ffmpeg -nostdin -v error -i '$img' -f s16le -ac 2 -ar 44100 - >/dev/null; }"
  eval "cmd_2() { ffmpeg -nostdin -v error -i '$img' -f null -; }"
  round_robin
  report
  echo "  decodes per proof: $(awk '{print $2}' "$W/verify.log" | sort -u | tr '\n' ' ')(ranges: $(awk '{print $6}' "$W/verify.log" | sort -u | tr '\n' ' '))"
  echo "  target: Velmora proof / ffmpeg decoding to PCM <= 1.25: the proof costs one decode of the image"
fi

if in_sections proof; then
  make_images
  img=$W/images/image60.flac
  d=$W/proof
  mkdir -p "$d"
  # ffmpeg, noting each run that decodes to PCM (the proof's decodes) in decodes.log.
  printf '#!/bin/sh\ncase " $* " in *" s16le "*) echo decode >>"%s/decodes.log" ;; esac\nexec ffmpeg "$@"\n' "$d" >"$d/ffmpeg"
  chmod +x "$d/ffmpeg"
  # wall and CPU seconds (user + system of the command and every child it waited for)
  clock() {
    local TIMEFORMAT='%R %U %S'
    { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }'
  }
  decode_pcm() { ffmpeg -nostdin -v error -i "$img" -f s16le -ac 2 -ar 44100 - >/dev/null; }
  section "Proof of a split: $(secs 3600) s image, 15 tracks"
  printf '  %-34s %9s %9s %9s\n' "" "wall s" "CPU s" "decodes"
  declare -A WALL CPU DEC
  for ((r = 1; r <= RUNS; r++)); do
    read -r w c < <(clock decode_pcm)
    WALL[decode]+=" $w"; CPU[decode]+=" $c"
    for fmt in WAV MP3; do
      for v in OFF ON; do
        : >"$d/decodes.log"
        VERIFY=-VERIFY=$v
        read -r w c < <(clock velmora "Bench$fmt" "$d/out" -FFMPEG="$d/ffmpeg" "${img%.flac}.cue")
        unset VERIFY
        WALL[$fmt$v]+=" $w"; CPU[$fmt$v]+=" $c"; DEC[$fmt$v]+=" $(wc -l <"$d/decodes.log")"
      done
    done
  done
  printf '  %-34s %9s %9s %9s\n' "ffmpeg decoding the image to PCM" "$(median "${WALL[decode]}")" "$(median "${CPU[decode]}")" 1
  for fmt in WAV MP3; do
    for v in OFF ON; do
      printf '  %-34s %9s %9s %9s\n' "split to $fmt, -VERIFY=$v" "$(median "${WALL[$fmt$v]}")" "$(median "${CPU[$fmt$v]}")" "$(median "${DEC[$fmt$v]}")"
    done
    printf '  %-34s %9s %9s\n' "  the proof's cost, in decodes" \
      "$(ratio "$(awk -v a="$(median "${WALL[${fmt}ON]}")" -v b="$(median "${WALL[${fmt}OFF]}")" 'BEGIN{print a-b}')" "$(median "${WALL[decode]}")")" \
      "$(ratio "$(awk -v a="$(median "${CPU[${fmt}ON]}")" -v b="$(median "${CPU[${fmt}OFF]}")" 'BEGIN{print a-b}')" "$(median "${CPU[decode]}")")"
  done
  echo "  target: the proof costs at most one more decode of the image (CPU; checksums included <= 1.25)"
  rm -rf "$d"
fi

if in_sections listfill; then
  section "File list fill, 10 000 files"
  for ((r = 1; r <= RUNS; r++)); do
    QT_QPA_PLATFORM=offscreen "$W/bench_listfill" 10000 | sed -n "$([ $r = 1 ] && echo '1p;')/^ *10000 /p"
  done
fi
echo
echo "load average at the end: $(load)"
