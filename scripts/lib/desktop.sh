# Installs Quillmere's desktop entry for the user, so that file managers offer
# to open audio files with it: the entry goes to
# ${XDG_DATA_HOME:-~/.local/share}/applications with Exec and TryExec naming
# the given program. Sourced by scripts/run.

# The program as an Exec argument: always quoted, with the characters the
# desktop entry format reserves inside quotes escaped, and % doubled.
desktop_exec_argument() {
    local argument=$1
    argument=${argument//\\/\\\\\\\\}
    argument=${argument//\"/\\\\\"}
    argument=${argument//\`/\\\\\`}
    argument=${argument//\$/\\\\\$}
    argument=${argument//%/%%}
    printf '"%s"' "$argument"
}

install_desktop_entry() {
    local program=$1
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    local applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
    local entry="$applications/org.quillmere.Quillmere.desktop"
    mkdir -p "$applications"
    local line
    {
        while IFS= read -r line; do
            case "$line" in
                "Exec=quillmere "*) printf 'Exec=%s %s\n' "$(desktop_exec_argument "$program")" "${line#Exec=quillmere }" ;;
                "TryExec=quillmere") printf 'TryExec=%s\n' "$program" ;;
                *) printf '%s\n' "$line" ;;
            esac
        done < "$root/src/app/org.quillmere.Quillmere.desktop"
    } > "$entry.tmp"
    mv "$entry.tmp" "$entry"
    if command -v update-desktop-database >/dev/null 2>&1; then
        update-desktop-database "$applications" >/dev/null 2>&1 || true
    fi
}
