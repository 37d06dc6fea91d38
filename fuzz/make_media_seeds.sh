#!/usr/bin/env bash
# Makes the media fuzz target's seeds with the ffmpeg CLI into the folder given
# as the only argument: a short tone in every accepted container, kept small so
# that mutations reach past the headers, and a few joined or cut files.
set -euo pipefail

out=$1
mkdir -p "$out"
cd "$out"
ff() {
    ffmpeg -nostdin -hide_banner -loglevel error -y "$@"
}
stereo="aevalsrc=exprs='0.5*sin(2*PI*1000*t)|0.4*sin(2*PI*700*t)':s=22050:d=0.05"
mono="aevalsrc=exprs='0.5*sin(2*PI*500*t)':s=8000:d=0.05"
tags=(-metadata title=Seed -metadata artist=Quillmere)

ff -f lavfi -i "$stereo" "${tags[@]}" -c:a libmp3lame -b:a 32k tone.mp3
ff -f lavfi -i "$mono" -c:a libmp3lame -b:a 8k -write_xing 0 mono_noxing.mp3
ff -f lavfi -i "$stereo" "${tags[@]}" -c:a aac -b:a 32k tone.m4a
ff -f lavfi -i "$stereo" -c:a aac -b:a 32k tone.aac
ff -f lavfi -i "$stereo" -c:a alac alac.m4a
ff -f lavfi -i "$stereo" "${tags[@]}" -c:a pcm_s16le tone.wav
ff -f lavfi -i "$mono" -c:a pcm_f32le float.wav
ff -f lavfi -i "$stereo" "${tags[@]}" -c:a pcm_s16be tone.aiff
ff -f lavfi -i "$stereo" "${tags[@]}" -c:a flac tone.flac
ff -f lavfi -i "$stereo" -c:a alac tone.caf
ff -f lavfi -i "$mono" -c:a pcm_s16le pcm.caf
cat tone.mp3 mono_noxing.mp3 > joined.mp3
head -c 600 tone.flac > cut.flac
