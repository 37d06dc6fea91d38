#!/usr/bin/env bash
# Runs scripts/check-layers on small made-up source trees: each case adds one
# file to a tree that keeps to the layers and says whether the check must pass
# and what its report must name.
set -uo pipefail

check="$1/scripts/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A tree that keeps to the layers: a core header in every core folder, a
# widget-side header in theme/.
make_tree() {
    local tree=$1 folder
    rm -rf "$tree"
    for folder in platform model audio theme library browser player app; do
        mkdir -p "$tree/src/$folder"
        echo "# Sources of this folder go into quillmere_ui." > "$tree/src/$folder/CMakeLists.txt"
    done
    for folder in platform model audio library; do
        printf 'target_sources(quillmere_core PRIVATE\n    Core.h\n)\n' > "$tree/src/$folder/CMakeLists.txt"
        echo '#pragma once' > "$tree/src/$folder/Core.h"
    done
    printf 'target_sources(quillmere_core PRIVATE\n    AppTheme.h\n)\ntarget_sources(quillmere_ui PRIVATE\n    Panel.h\n)\n' \
        > "$tree/src/theme/CMakeLists.txt"
    printf '#pragma once\n#include "model/Core.h"\n#include <QColor>\n' > "$tree/src/theme/AppTheme.h"
    printf '#pragma once\n#include <QWidget>\n#include "theme/AppTheme.h"\n' > "$tree/src/theme/Panel.h"
    printf '#pragma once\n#include "library/Core.h"\n#include "theme/Panel.h"\n#include "audio/SpectrumModel.h"\n' \
        > "$tree/src/player/View.h"
}

failures=0
# case <name> <expect pass|fail> <expected text in the report> <file> <content>
case_() {
    local name=$1 expect=$2 text=$3 file=$4 content=$5 tree="$work/tree" output status
    make_tree "$tree"
    mkdir -p "$(dirname "$tree/$file")"
    printf '%b\n' "$content" >> "$tree/$file"
    output=$("$check" "$tree" 2>&1)
    status=$?
    if { [ "$expect" = pass ] && [ $status -ne 0 ]; } || { [ "$expect" = fail ] && [ $status -ne 1 ]; } \
        || [[ $output != *"$text"* ]]; then
        echo "FAIL $name: expected $expect with \"$text\", got status $status:" >&2
        echo "$output" >&2
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

case_ "a tree that keeps to the layers" pass "every include keeps" src/app/Main.cpp \
    '#include "browser/Core.h"\n#include "player/View.h"\n#include "platform/Core.h"\n#include <QWidget>'
case_ "the view model reaches up into a window" fail 'src/library/Core.h:2: includes "browser/View.h"; library may include' \
    src/library/Core.h '#include "browser/View.h"'
case_ "a view reaches into the audio internals" fail 'src/player/View.h:5: includes "audio/RenderGraph.h"' \
    src/player/View.h '#include "audio/RenderGraph.h"'
case_ "a view reaches into the platform layer" fail '"platform/Core.h"; player may include' \
    src/player/View.h '#include "platform/Core.h"'
case_ "every folder may log" pass "every include keeps" src/player/View.h '#include "platform/Logging.h"'
case_ "something includes the shell" fail 'includes "app/Shell.h"' src/browser/List.cpp '#include "app/Shell.h"'
case_ "the core includes a widget" fail 'src/library/Core.h:2: includes <QWidget> (QtWidgets)' \
    src/library/Core.h '#include <QWidget>'
case_ "the core includes a widget by module path" fail '<QtWidgets/QLabel> (QtWidgets)' \
    src/model/Core.h '#include <QtWidgets/QLabel>'
case_ "the core includes the widget side of the theme" fail '"theme/Panel.h", which is not in quillmere_core' \
    src/library/Core.h '#include "theme/Panel.h"'
case_ "a core file not listed in the core" fail '"model/Loose.h", which is not in quillmere_core' \
    src/library/Core.h '#include "model/Loose.h"'
case_ "an exception with its reason" pass "every include keeps" src/player/View.h \
    '#include "audio/RenderGraph.h" // layers: draws the graph for the help window'
case_ "an exception without a reason" fail 'includes "audio/RenderGraph.h"' src/player/View.h \
    '#include "audio/RenderGraph.h" // layers:'
case_ "a folder without a rule" fail "folder extras has no layer rule" src/extras/Thing.h '#pragma once'

[ $failures -eq 0 ] || { echo "$failures case(s) failed" >&2; exit 1; }
