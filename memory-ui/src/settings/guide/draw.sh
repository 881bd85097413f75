#!/usr/bin/env bash
# Draws the guide's pictures from pictures.html with headless Chromium. Run it after changing
# the drawings; the PNG files are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")"
for name in connect-zh connect-en connect-done-zh import-zh import-en import-done-zh \
            everyday-zh everyday-en save-chat-zh save-chat-en; do
  chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --disable-sync --hide-scrollbars --window-size=880,520 \
    --screenshot="$PWD/$name.png" "file://$PWD/pictures.html#$name" >/dev/null 2>&1
  echo "drew $name.png"
done
