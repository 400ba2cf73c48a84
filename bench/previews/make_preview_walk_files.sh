#!/usr/bin/env bash
# Writes the files of the preview walk (bench_preview_memory_walk_bench) into
# the folder given as the only argument: one file per kind, each made by the
# tool that makes such files for real (LibreOffice headless, ffmpeg,
# ImageMagick, openssl, sqlite3, zip), or written here for the text kinds.
# A kind whose tool is missing is left out with a line "skipped <file>: <why>".
# Sizes are those of files people keep: a phone photo, a minute of music, a
# few thousand table rows, a notebook with plots.
set -uo pipefail
out="${1:?usage: make_preview_walk_files.sh <folder>}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" TZ=UTC
mkdir -p "$HOME"

have() { command -v "$1" >/dev/null 2>&1; }
skip() { echo "skipped $1: $2"; }
office() { soffice --headless --norestore "-env:UserInstallation=file://$work/profile" "$@" >/dev/null 2>&1; }
magick_cmd=""
if have magick; then magick_cmd=magick; elif have convert; then magick_cmd=convert; fi

# --- Pictures (ImageMagick, or ffmpeg where ImageMagick is missing) ----------------
picture() {  # picture <file> <size> <noise>
  if [ -n "$magick_cmd" ] && $magick_cmd -size "$2" gradient:'#1b4f72-#f4d03f' -attenuate "$3" +noise Gaussian \
      -quality 92 "$out/$1" 2>/dev/null; then return 0; fi
  if have ffmpeg && ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=$2:rate=1" \
      -vf "noise=alls=$(awk "BEGIN{print int($3*60)}"):allf=t" -frames:v 1 -q:v 3 "$out/$1"; then return 0; fi
  skip "$1" "neither ImageMagick nor ffmpeg could write it"
}
picture harbour-photo.jpg 4000x3000 0.4
picture chart-export.png 2400x1600 0.3
if [ -n "$magick_cmd" ] && $magick_cmd -delay 10 -size 480x320 xc:'#2e86c1' xc:'#28b463' xc:'#f39c12' \
    xc:'#c0392b' -loop 0 "$out/tide-loop.gif" 2>/dev/null; then :
elif have ffmpeg && ffmpeg -loglevel error -y -f lavfi -i "testsrc=size=480x320:rate=10:duration=2" "$out/tide-loop.gif"; then :
else skip tide-loop.gif "neither ImageMagick nor ffmpeg could write it"; fi
{
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="800" viewBox="0 0 1200 800">'
  for i in $(seq 0 399); do
    echo "<circle cx=\"$(( (i * 37) % 1200 ))\" cy=\"$(( (i * 53) % 800 ))\" r=\"$(( 5 + i % 40 ))\" fill=\"hsl($(( i * 7 % 360 )),60%,50%)\" opacity=\"0.6\"/>"
  done
  echo '</svg>'
} >"$out/station-map.svg"

# --- Sound and video (ffmpeg) ------------------------------------------------------
if have ffmpeg; then
  ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=60" -b:a 128k "$out/tone.mp3" ||
    skip tone.mp3 "ffmpeg failed"
  # A second of the same sound: what the sound libraries leave on their own.
  ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=1" -b:a 128k "$out/tone-second.mp3" ||
    skip tone-second.mp3 "ffmpeg failed"
  ffmpeg -loglevel error -y -f lavfi -i "testsrc=size=1280x720:rate=25:duration=10" \
    -f lavfi -i "sine=frequency=330:duration=10" -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest \
    "$out/pier-clip.mp4" || skip pier-clip.mp4 "ffmpeg failed"
else
  skip tone.mp3 "ffmpeg is not installed"; skip tone-second.mp3 "ffmpeg is not installed"
  skip pier-clip.mp4 "ffmpeg is not installed"
fi

# --- Office documents (LibreOffice headless) ------------------------------------------
{
  echo '<html><head><meta charset="utf-8"><title>Harbour report</title></head><body>'
  echo '<h1>Harbour survey report</h1>'
  for i in $(seq 1 120); do
    echo "<h2>Station $i</h2><p>The north pier was measured at low tide on a calm morning. Readings were taken every fifty metres along the breakwater; station $i showed a salinity of $(( 30 + i % 7 )).$(( i % 10 )) and a depth of $(( 4 + i % 9 )) metres.</p>"
  done
  echo '</body></html>'
} >"$work/report.html"
{
  echo 'Station,Quarter,Depth,Salinity,Note'
  for i in $(seq 1 3000); do echo "Station $i,Q$(( i % 4 + 1 )),$(( 4 + i % 9 )).$(( i % 10 )),$(( 30 + i % 7 )).$(( i % 10 )),calm sea"; done
} >"$work/readings.csv"
{
  cat <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:body><office:presentation>
XML
  for i in $(seq 1 40); do
    cat <<XML
  <draw:page draw:name="page$i">
   <draw:frame presentation:class="title" svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm">
    <draw:text-box><text:p>Survey results, part $i</text:p></draw:text-box></draw:frame>
   <draw:frame presentation:class="outline" svg:x="2cm" svg:y="6cm" svg:width="20cm" svg:height="8cm">
    <draw:text-box><text:p>Tides measured at twelve stations</text:p><text:p>Depth $i metres</text:p></draw:text-box></draw:frame>
  </draw:page>
XML
  done
  echo ' </office:presentation></office:body></office:document>'
} >"$work/talk.fodp"
if have soffice; then
  office --convert-to "docx:MS Word 2007 XML" --outdir "$work" "$work/report.html"
  office --convert-to pdf:writer_web_pdf_Export --outdir "$work" "$work/report.html"
  office --convert-to epub --outdir "$work" "$work/report.docx"
  office --convert-to "xlsx:Calc MS Excel 2007 XML" --outdir "$work" "$work/readings.csv"
  office --convert-to "pptx:Impress MS PowerPoint 2007 XML" --outdir "$work" "$work/talk.fodp"
  for f in report.docx report.pdf report.epub readings.xlsx talk.pptx; do
    if [ -s "$work/$f" ]; then cp "$work/$f" "$out/"; else skip "$f" "LibreOffice did not write it"; fi
  done
else
  for f in report.docx report.pdf report.epub readings.xlsx talk.pptx; do skip "$f" "LibreOffice is not installed"; done
fi

# --- Tables, data and code (written here) ---------------------------------------------
{
  echo 'id,station,reading,unit,note'
  for i in $(seq 1 40000); do echo "$i,North pier,$(( i * 7 % 1000 )).25,cm,calm sea"; done
} >"$out/stations.csv"
{
  echo '{"survey":"harbour","stations":['
  for i in $(seq 1 3000); do
    [ "$i" -gt 1 ] && echo ','
    printf '{"id":%d,"name":"Station %d","depth":%d.5,"tags":["pier","tide"],"readings":[%d,%d,%d]}' \
      "$i" "$i" "$(( i % 9 ))" "$i" "$(( i * 2 ))" "$(( i * 3 ))"
  done
  echo ']}'
} >"$out/survey.json"
{
  echo '# Harbour survey notes'
  for i in $(seq 1 300); do
    printf '\n## Station %d\n\nThe **north pier** was measured at low tide. See [the log](https://example.org/%d).\n\n- depth: %d m\n- salinity: %d\n\n```python\nprint("station %d")\n```\n' \
      "$i" "$i" "$(( i % 9 ))" "$(( 30 + i % 7 ))" "$i"
  done
} >"$out/notes.md"
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Tide table</title>'
  echo '<style>body{font-family:sans-serif} td{padding:2px 8px}</style></head><body><h1>Tide table</h1><table>'
  for i in $(seq 1 2000); do echo "<tr><td>Day $i</td><td>$(( i % 24 )):$(( i % 6 ))0</td><td>$(( 100 + i % 80 )) cm</td></tr>"; done
  echo '</table></body></html>'
} >"$out/tide-table.html"
# A page of eight pictures of 0.9 MB each, served by the walk: what the web
# engine's memory cache keeps of a page.
if have ffmpeg; then
  for i in 1 2 3 4 5 6 7 8; do
    ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1400x1000:rate=1" -vf "noise=alls=40:allf=t,hue=h=$((i * 40))" \
      -frames:v 1 -q:v 3 "$out/pic$i.jpg" || skip "pic$i.jpg" "ffmpeg failed"
  done
  {
    echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Pictures</title></head><body><h1>Harbour pictures</h1>'
    for i in 1 2 3 4 5 6 7 8; do echo "<img src=\"pic$i.jpg\" width=\"300\">"; done
    echo '</body></html>'
  } >"$out/picture-page.html"
else
  skip picture-page.html "ffmpeg is not installed"
fi
# A page of a few lines: what the web engine leaves on its own.
printf '%s\n' '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Note</title></head>' \
  '<body><h1>Tide note</h1><p>High water at 06:40, 182 cm.</p></body></html>' >"$out/small-page.html"
{
  echo '"""Reads the harbour stations and prints their depths."""'
  echo 'import csv'
  echo 'import statistics'
  for i in $(seq 1 1500); do
    printf '\n\ndef station_%d(rows, limit=%d):\n    """Mean depth of station %d."""\n    depths = [float(r["depth"]) for r in rows if int(r["id"]) %% %d == 0]\n    return statistics.mean(depths[:limit]) if depths else 0.0\n' \
      "$i" "$i" "$i" "$(( i % 17 + 1 ))"
  done
} >"$out/stations_tool.py"
# A notebook as data work leaves it: plots as pictures, printed tables, long logs.
python3 - "$out/analysis.ipynb" <<'PY' || skip analysis.ipynb "python3 failed"
import base64, json, random, sys
random.seed(7)
picture = base64.b64encode(bytes(random.getrandbits(8) for _ in range(60000))).decode()
cells = []
for n in range(60):
    cells.append({"cell_type": "markdown", "metadata": {}, "source": [f"## Station {n}\n", "Depth readings."]})
    outputs = [{"output_type": "stream", "name": "stdout",
                "text": [f"{r:5d}  North pier  {r * 3} cm  " + "x" * 150 + "\n" for r in range(300)]}]
    for k in range(2):
        outputs.append({"output_type": "display_data", "metadata": {},
                        "data": {"image/png": picture, "text/plain": [f"<Figure {k}>"]}})
    cells.append({"cell_type": "code", "execution_count": n + 1, "metadata": {},
                  "source": [f"df = readings[{n}]\n", "df.plot()"], "outputs": outputs})
json.dump({"metadata": {"kernelspec": {"name": "python3", "display_name": "Python 3", "language": "python"}},
           "nbformat": 4, "nbformat_minor": 5, "cells": cells}, open(sys.argv[1], "w"))
PY
# The large notebook (measured on its own, not part of the walk): 55.7 MB of
# cells, each with a plot, a long printed log and an HTML table.
python3 - "$out/big-analysis.ipynb" <<'PY' || skip big-analysis.ipynb "python3 failed"
import base64, json, random, sys
random.seed(11)
picture = base64.b64encode(bytes(random.getrandbits(8) for _ in range(82000))).decode()
log = [f"{r:6d}  North pier  reading {r * 3} cm  " + "calm sea " * 20 + "\n" for r in range(400)]
with open(sys.argv[1], "w") as f:
    f.write('{"metadata":{"kernelspec":{"name":"python3","display_name":"Python 3","language":"python"}},'
            '"nbformat":4,"nbformat_minor":5,"cells":[')
    n = 0
    while f.tell() < 55_700_000 - 300_000:
        cell = {"cell_type": "code", "execution_count": n + 1, "metadata": {},
                "source": [f"df = readings[{n}]\n", "df.plot()\n", "print(df.describe())"],
                "outputs": [{"output_type": "stream", "name": "stdout", "text": log},
                            {"output_type": "display_data", "metadata": {},
                             "data": {"image/png": picture, "text/plain": ["<Figure size 640x480 with 1 Axes>"]}},
                            {"output_type": "execute_result", "execution_count": n + 1, "metadata": {},
                             "data": {"text/html": ["<table>" + picture[:8000] + "</table>"],
                                      "text/plain": ["   station  reading\n0  North pier  112"]}}]}
        f.write(("," if n else "") + json.dumps({"cell_type": "markdown", "metadata": {}, "source": [f"## Station {n}"]})
                + "," + json.dumps(cell))
        n += 1
    f.write("]}")
PY
{
  for i in $(seq 1 1500); do
    s=$(( i * 3 )); e=$(( s + 2 ))
    printf '%d\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\nThe tide is still going out at station %d.\n\n' \
      "$i" $(( s / 3600 )) $(( s / 60 % 60 )) $(( s % 60 )) $(( e / 3600 )) $(( e / 60 % 60 )) $(( e % 60 )) "$i"
  done
} >"$out/field-day.srt"
{
  for i in $(seq 1 400); do
    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Maja Lindqvist %d\r\nN:Lindqvist;Maja;;;\r\nORG:Harbour Survey\r\nTEL;TYPE=CELL:+46 70 %07d\r\nEMAIL:maja%d@harbour.test\r\nEND:VCARD\r\n' "$i" "$i" "$i"
  done
} >"$out/team.vcf"
{
  echo '{"type":"FeatureCollection","features":['
  for i in $(seq 1 2000); do
    [ "$i" -gt 1 ] && echo ','
    printf '{"type":"Feature","properties":{"name":"Buoy %d"},"geometry":{"type":"LineString","coordinates":[[2.%04d,48.%04d],[2.%04d,48.%04d],[2.%04d,48.%04d]]}}' \
      "$i" "$i" "$i" "$(( i + 1 ))" "$(( i + 2 ))" "$(( i + 3 ))" "$(( i + 5 ))"
  done
  echo ']}'
} >"$out/buoys.geojson"
python3 - "$out/hull.stl" <<'PY' || skip hull.stl "python3 failed"
import math, sys
with open(sys.argv[1], "w") as f:
    f.write("solid hull\n")
    for i in range(20000):
        a = i * 0.01
        f.write(f" facet normal 0 0 1\n  outer loop\n   vertex {math.cos(a):.5f} {math.sin(a):.5f} 0\n"
                f"   vertex {math.cos(a + 0.01):.5f} {math.sin(a + 0.01):.5f} 0\n   vertex 0 0 {i * 0.0001:.5f}\n"
                "  endloop\n endfacet\n")
    f.write("endsolid hull\n")
PY
{
  for i in $(seq 1 20000); do
    lvl=INFO; [ $(( i % 50 )) -eq 0 ] && lvl=WARN; [ $(( i % 333 )) -eq 0 ] && lvl=ERROR
    echo "2024-05-01 06:$(( i / 60 % 60 )):$(( i % 60 )) $lvl station $(( i % 40 )): reading $i taken, depth $(( i % 9 )).$(( i % 10 )) m"
  done
} >"$out/harbour.log"

# --- Big files (python3): what the big-file walk opens ---------------------------------
python3 - "$out" <<'PY' || skip big-survey.json "python3 failed"
import json, sys
out = sys.argv[1]
words = ("The river rose overnight and the gauge at the north pier read higher than on any morning "
         "this spring; the ferry kept to its timetable and the office posted the readings at seven. ")
# 20 MB of JSON: many stations with their readings.
with open(f"{out}/big-survey.json", "w") as f:
    f.write('{"survey":"harbour","stations":[')
    n = 0
    while f.tell() < 20_000_000:
        f.write(("," if n else "") + json.dumps({"id": n, "name": f"Station {n}", "depth": n % 9 + 0.5,
                                                  "tags": ["pier", "tide"], "readings": list(range(n % 40, n % 40 + 24)),
                                                  "note": words[: 40 + n % 120]}))
        n += 1
    f.write("]}")
# 1 MB of prose in paragraphs, and 5 MB of one line.
with open(f"{out}/big-notes.txt", "w") as f:
    while f.tell() < 1_048_576:
        f.write(words + words + "\n\n")
with open(f"{out}/one-line.txt", "w") as f:
    while f.tell() < 5_000_000:
        f.write(words)
# 100 MB of log.
with open(f"{out}/big-harbour.log", "w") as f:
    i = 0
    while f.tell() < 100_000_000:
        level = "ERROR" if i % 333 == 0 else "WARN" if i % 50 == 0 else "INFO"
        f.write(f"2024-05-01 06:{i // 60 % 60:02d}:{i % 60:02d} {level} station {i % 40}: reading {i} taken, "
                f"depth {i % 9}.{i % 10} m\n")
        i += 1
PY

# --- Certificates, fonts, databases, archives -------------------------------------------
if have openssl; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj "/CN=station.harbour.test/O=Harbour Survey" \
    -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1 && cp "$work/cert.pem" "$out/station.pem" ||
    skip station.pem "openssl failed"
else
  skip station.pem "openssl is not installed"
fi
font="$(find /usr/share/fonts -name 'DejaVuSans.ttf' 2>/dev/null | head -1)"
[ -z "$font" ] && font="$(find /usr/share/fonts -name '*.ttf' 2>/dev/null | head -1)"
if [ -n "$font" ]; then cp "$font" "$out/$(basename "$font")"; else skip font "no font under /usr/share/fonts"; fi
if have sqlite3; then
  {
    echo "CREATE TABLE stations(id INTEGER PRIMARY KEY, name TEXT, depth REAL, note TEXT);"
    echo "CREATE TABLE readings(station INTEGER, taken TEXT, value REAL);"
    echo "BEGIN;"
    for i in $(seq 1 3000); do echo "INSERT INTO stations VALUES($i,'Station $i',$(( i % 9 )).5,'calm sea');"; done
    for i in $(seq 1 10000); do echo "INSERT INTO readings VALUES($(( i % 3000 )),'2024-05-01',$i.25);"; done
    echo "COMMIT;"
  } | sqlite3 "$out/stations.sqlite" || skip stations.sqlite "sqlite3 failed"
else
  skip stations.sqlite "sqlite3 is not installed"
fi
if have zip; then
  mkdir -p "$work/backup/src" "$work/backup/data"
  for i in $(seq 1 400); do echo "int station_$i(void) { return $i; }" >"$work/backup/src/station_$i.c"; done
  cp "$out/stations.csv" "$work/backup/data/"
  (cd "$work" && zip -qr "$out/backup.zip" backup) || skip backup.zip "zip failed"
else
  skip backup.zip "zip is not installed"
fi
exit 0
