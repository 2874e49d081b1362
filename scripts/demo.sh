#!/usr/bin/env bash
# Starts the program without a camera: a program folder of its own (build/demo) whose
# configuration names the moving test pattern as a source. The configuration and the
# gallery of build/bin stay untouched.
set -euo pipefail
BUILD=${1:-build}
DEMO="$BUILD/demo"
mkdir -p "$DEMO"
# The program keeps its files beside its executable, so the demo gets its own copy.
cp -f "$BUILD/bin/pictova" "$DEMO/.pictova.new"
mv -f "$DEMO/.pictova.new" "$DEMO/pictova"
if [ -d "$BUILD/bin/Lang" ]; then
  rm -rf "$DEMO/Lang"
  cp -r "$BUILD/bin/Lang" "$DEMO/Lang"
fi
for f in MailSubject.dat MailBody.dat; do
  if [ -f "$BUILD/bin/$f" ] && [ ! -f "$DEMO/$f" ]; then cp "$BUILD/bin/$f" "$DEMO/$f"; fi
done
if [ ! -f "$DEMO/pictova.ini" ]; then
  cat > "$DEMO/pictova.ini" <<'INI'
[Sources]
Test pattern=videotestsrc pattern=ball is-live=true

[Video]
ShowVideoConfigurationOnStartup=0

[General]
Language=English
INI
fi
echo "demo: program folder $DEMO (gallery in $DEMO/Gallery)"
exec "$DEMO/pictova"
