#!/usr/bin/env bash
# The Debian package that `make package` wrote, unpacked with dpkg-deb -x into a folder of the test's
# own (never installed): its control fields, where every file is, that the packaged clothsim is this
# build's and computes the same bytes, that the seven programs start under their installed names,
# that the manual pages render without a warning, that the desktop entry validates, and what
# lintian says (no error, no warning that is not overridden). Without a package it is skipped
# (status 77): `make package` builds one, `make test` does so first.
set -euo pipefail
usage="usage: package_test.sh PACKAGE_DIR VERSION CLOTHSIM WEB_DIR PROGRAM..."
package_dir=${1:?$usage}
version=${2:?$usage}
clothsim=${3:?$usage}
web_dir=${4:?$usage}
shift 4
programs=("$@")
[[ ${#programs[@]} -gt 0 ]] || { echo "$usage" >&2; exit 2; }

deb=$package_dir/clothsim_${version}_$(dpkg --print-architecture).deb
if [[ ! -f $deb ]]; then
    echo "no $deb: make package builds it"
    exit 77
fi
deb=$(realpath "$deb")
clothsim=$(realpath "$clothsim")

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Whatever the tools below keep (lintian's cache, temporary files) stays in the test's folder.
export HOME=$tmp/home TMPDIR=$tmp XDG_CACHE_HOME=$tmp/cache XDG_CONFIG_HOME=$tmp/config
mkdir -p "$HOME"
root=$tmp/root
dpkg-deb -x "$deb" "$root"

faults=0
fault() {
    echo "$*"
    faults=$((faults + 1))
}

# The control fields: the project's version, dependencies that dpkg-shlibdeps found.
[[ $(dpkg-deb -f "$deb" Package) == clothsim ]] || fault "the package is not named clothsim"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fault "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in "libc6 (>= " "libstdc++6 (>= " libpng16-16 libglut libegl1; do
    [[ $depends == *"$library"* ]] || fault "Depends lacks $library: $depends"
done

# Every file under /usr, each where it belongs.
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -v '^\./$' || true)
[[ -z $outside ]] || fault "files outside /usr: $outside"
usr=$root/usr
executables=(bin/clothsim bin/cloth_studio)
for program in "${programs[@]}"; do
    executables+=("bin/clothsim-$program")
    [[ ! -e $usr/bin/$program ]] || fault "bin/$program is installed under its build name"
done
for file in "${executables[@]}"; do
    [[ -f $usr/$file && -x $usr/$file ]] || fault "no executable $file"
done
man=share/man/man1
files=("$man/clothsim.1.gz" "$man/cloth_studio.1.gz" "$man/clothsim-programs.1.gz"
       share/doc/clothsim/copyright share/doc/clothsim/changelog.gz share/doc/clothsim/README.md.gz
       share/doc/clothsim/docs/clothsim.md.gz share/doc/clothsim/docs/install.md.gz
       share/applications/cloth_studio.desktop share/icons/hicolor/scalable/apps/cloth_studio.svg
       share/bash-completion/completions/clothsim share/lintian/overrides/clothsim)
for page in "$web_dir"/index.html "$web_dir"/*.js "$web_dir"/style.css "$web_dir"/app.wasm; do
    files+=("share/clothsim/web/$(basename "$page")")
    cmp -s "$page" "$usr/share/clothsim/web/$(basename "$page")" ||
        fault "share/clothsim/web/$(basename "$page") is not the page of $web_dir"
done
for file in "${files[@]}"; do
    [[ -f $usr/$file && -s $usr/$file ]] || fault "no $file"
done
for program in "${programs[@]}"; do
    link=$usr/$man/clothsim-$program.1.gz
    [[ -L $link && $(readlink "$link") == clothsim-programs.1.gz ]] ||
        fault "$man/clothsim-$program.1.gz is no link to clothsim-programs.1.gz"
done
# Every picture a packaged page links to is there beside it.
doc=$usr/share/doc/clothsim
for page in "$doc"/README.md.gz "$doc"/docs/*.md.gz; do
    for image in $(zcat "$page" | grep -o '](\(docs/\)\?images/[^)]*)' | sed 's/^](//; s/)$//'); do
        [[ -f $(dirname "$page")/$image ]] || fault "$(basename "$page") shows $image, which is not packaged"
    done
done
head -1 "$usr/share/doc/clothsim/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fault "the copyright file is not in the machine-readable format"

# The packaged clothsim is this build's, and steps to the same bytes.
packaged=$usr/bin/clothsim
[[ $("$packaged" --version) == "clothsim $version" ]] || fault "clothsim --version is not 'clothsim $version'"
[[ $("$packaged" --list) == "$("$clothsim" --list)" ]] || fault "clothsim --list differs from the build's"
if [[ $("$packaged" --help) != "$("$clothsim" --help)" ]]; then
    fault "the packaged clothsim's --help is not the build's: $deb is older than the build (make package)"
fi
for run in "tablecloth --keys 300s" "flag_hires --keys 100s2h --threads 2"; do
    # shellcheck disable=SC2086
    if [[ $("$packaged" $run | sha256sum) != $("$clothsim" $run | sha256sum) ]]; then
        fault "clothsim $run: the packaged program's bytes differ from the build's"
    fi
done
[[ $("$usr/bin/cloth_studio" --help | head -1) == "usage: cloth_studio "* ]] || fault "cloth_studio --help fails"
# The seven programs start under their installed names (and, without a display, stop as GLUT does).
for program in "${programs[@]}"; do
    status=0
    message=$(env -u DISPLAY "$usr/bin/clothsim-$program" 2>&1) || status=$?
    [[ $status == 1 && $message == *"failed to open display"* ]] ||
        fault "clothsim-$program without a display: status $status, '$message'"
done

# The manual pages render without a warning, through their links too.
for page in "$usr/$man"/*.1.gz; do
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1) || warnings+=" (groff failed)"
    [[ -z $warnings ]] || fault "$(basename "$page"): $warnings"
done

# The desktop entry, without so much as a hint.
validation=$(desktop-file-validate "$usr/share/applications/cloth_studio.desktop" 2>&1) ||
    validation+=" (invalid)"
[[ -z $validation ]] || fault "cloth_studio.desktop: $validation"
bash -n "$usr/share/bash-completion/completions/clothsim" || fault "the completion is no bash script"

# Lintian: no error, and no warning that the overrides do not explain.
if ! report=$(cd "$tmp" && lintian --no-cfg --fail-on error,warning "$deb" 2>&1); then
    fault "lintian: $report"
fi

if ((faults > 0)); then
    echo "$faults faults in $deb"
    exit 1
fi
echo "$deb: as it should be"
