#!/usr/bin/env bash
# Makes the committed Matroska sample files with two independent muxers.
# Run once from this folder; the outputs are committed, so the tests never run
# a muxer. Needs ffmpeg and mkvmerge (mkvtoolnix). Element UIDs and dates are
# random or current, so a new run gives different bytes of the same layout.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ff=(ffmpeg -hide_banner -loglevel error -y)
video=(-f lavfi -i "testsrc=size=64x48:rate=10:duration=2")
audio=(-f lavfi -i "sine=frequency=440:sample_rate=8000:duration=2")

# ffmpeg, seekable output: SeekHead, Void, Info, Tracks, Tags, Clusters, Cues.
"${ff[@]}" "${video[@]}" "${audio[@]}" -c:v libx264 -preset ultrafast -g 5 -pix_fmt yuv420p \
  -c:a flac -metadata title="Sample Title" ffmpeg-cues.mkv

# ffmpeg, written to a pipe: no Cues and a Segment of unknown size.
"${ff[@]}" "${video[@]}" "${audio[@]}" -c:v libx264 -preset ultrafast -g 5 -pix_fmt yuv420p \
  -c:a flac -f matroska pipe:1 > ffmpeg-stream.mkv

# ffmpeg with two chapters from a metadata file.
cat > "$work/meta.txt" <<'META'
;FFMETADATA1
title=Chapters by ffmpeg

[CHAPTER]
TIMEBASE=1/1000
START=0
END=1000
title=Opening

[CHAPTER]
TIMEBASE=1/1000
START=1000
END=2000
title=Ende
META
"${ff[@]}" "${video[@]}" "${audio[@]}" -i "$work/meta.txt" -map 0 -map 1 -map_metadata 2 -map_chapters 2 \
  -c:v libx264 -preset ultrafast -g 5 -pix_fmt yuv420p -c:a flac ffmpeg-chapters.mkv

# WebM: VP8 video and Opus audio.
"${ff[@]}" "${video[@]}" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" \
  -c:v libvpx -b:v 50k -c:a libopus -b:a 16k ffmpeg.webm

# A tiny JPEG cover for the attachment.
"${ff[@]}" -f lavfi -i "testsrc=size=32x48:duration=1" -frames:v 1 -q:v 10 "$work/cover.jpg"

# Chapters with two editions, two displays in different languages, a hidden
# chapter, a chapter without a display and a nested chapter.
cat > "$work/chapters.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE Chapters SYSTEM "matroskachapters.dtd">
<Chapters>
  <EditionEntry>
    <EditionUID>1111</EditionUID>
    <EditionFlagDefault>1</EditionFlagDefault>
    <ChapterAtom>
      <ChapterUID>101</ChapterUID>
      <ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>
      <ChapterTimeEnd>00:00:00.500000000</ChapterTimeEnd>
      <ChapterDisplay>
        <ChapterString>Début</ChapterString>
        <ChapterLanguage>fre</ChapterLanguage>
      </ChapterDisplay>
      <ChapterDisplay>
        <ChapterString>Beginning</ChapterString>
        <ChapterLanguage>eng</ChapterLanguage>
      </ChapterDisplay>
    </ChapterAtom>
    <ChapterAtom>
      <ChapterUID>102</ChapterUID>
      <ChapterTimeStart>00:00:00.500000000</ChapterTimeStart>
      <ChapterFlagHidden>1</ChapterFlagHidden>
      <ChapterDisplay>
        <ChapterString>Hidden part</ChapterString>
        <ChapterLanguage>eng</ChapterLanguage>
      </ChapterDisplay>
    </ChapterAtom>
    <ChapterAtom>
      <ChapterUID>103</ChapterUID>
      <ChapterTimeStart>00:00:01.000000000</ChapterTimeStart>
      <ChapterDisplay>
        <ChapterString>Main</ChapterString>
        <ChapterLanguage>eng</ChapterLanguage>
      </ChapterDisplay>
      <ChapterAtom>
        <ChapterUID>104</ChapterUID>
        <ChapterTimeStart>00:00:01.500000000</ChapterTimeStart>
        <ChapterDisplay>
          <ChapterString>Inner</ChapterString>
          <ChapterLanguage>eng</ChapterLanguage>
        </ChapterDisplay>
      </ChapterAtom>
    </ChapterAtom>
  </EditionEntry>
  <EditionEntry>
    <EditionUID>2222</EditionUID>
    <EditionFlagHidden>1</EditionFlagHidden>
    <ChapterAtom>
      <ChapterUID>201</ChapterUID>
      <ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>
    </ChapterAtom>
  </EditionEntry>
</Chapters>
XML

cat > "$work/tags.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE Tags SYSTEM "matroskatags.dtd">
<Tags>
  <Tag>
    <Targets>
      <TargetTypeValue>50</TargetTypeValue>
      <TargetType>MOVIE</TargetType>
    </Targets>
    <Simple>
      <Name>TITLE</Name>
      <String>Sample Title</String>
      <TagLanguage>eng</TagLanguage>
    </Simple>
    <Simple>
      <Name>DATE_RELEASED</Name>
      <String>2001-02-03</String>
    </Simple>
  </Tag>
  <Tag>
    <Targets>
      <TargetTypeValue>70</TargetTypeValue>
    </Targets>
    <Simple>
      <Name>COLLECTION</Name>
      <String>Sample Collection</String>
      <Simple>
        <Name>SORT_WITH</Name>
        <String>Collection, Sample</String>
      </Simple>
    </Simple>
  </Tag>
</Tags>
XML

# mkvmerge: chapters, tags, a cover attachment, track names and languages.
mkvmerge --quiet -o mkvmerge-full.mkv --title "Sample Title" \
  --chapters "$work/chapters.xml" --global-tags "$work/tags.xml" \
  --attachment-name cover.jpg --attachment-mime-type image/jpeg --attachment-description "Cover" \
  --attach-file "$work/cover.jpg" \
  --language 0:und --track-name 0:Picture --language 1:eng --track-name 1:Tone \
  ffmpeg-cues.mkv

# mkvmerge without Cues.
mkvmerge --quiet -o mkvmerge-nocues.mkv --no-cues ffmpeg-cues.mkv

# ffmpeg in bit-exact mode: two recordings of one length and layout that differ
# only in their audio, with no Segment UID and track UID 1 in both.
for pair in 440:a 880:b; do
  "${ff[@]}" -f lavfi -i "sine=frequency=${pair%%:*}:duration=4" -c:a pcm_s16le -fflags +bitexact -flags +bitexact \
    "bitexact-${pair##*:}.mkv"
done

ls -l ./*.mkv ./*.webm
