#!/usr/bin/env bash
# lint.sh: a second opinion on the product beside GCC's, and the layout of every C++ file.
# Builds every product source file of the shipped 32-bit target with clang (-Wall -Wextra
# and -Wdeprecated-copy-with-user-provided-dtor; a warning fails it), then runs clang-tidy
# with the checked-in .clang-tidy over the same files, in parallel, and checks every C++
# file of the checkout (tests and tools too) against .clang-format. Prints each warning and
# finding once, with its file, line and check, and a count per check at the end; exits
# non-zero when there is any.
#   EBX_LINT_JOBS  how many files at once (default: every CPU)
# The files are the product folders' translation units in compile_commands.json of the
# clang tree build/lint-i686 (configured again on every run, so new files join at once);
# tests and tools are not compiled or analysed here. Each tool's full output stays in build/lint-i686/lint/.
#   EBX_LINT_CACHE  where clang-tidy's results are kept between runs (default:
#                   ~/.cache/ebrodex-lint, shared by every checkout of the user)
# A finding the code means is suppressed at its line: // NOLINT(check): why.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install-deps.sh"
tree=$root/build/lint-i686
jobs=${EBX_LINT_JOBS:-$(nproc)}
folders='app|storage|database|devices|camera|kiosk|setup|update|restarter|framework|admin'
started=$(date +%s)
source "$root/tools/compiler-cache.sh"

# -Werror keeps a file with a warning unbuilt, so the next run compiles and reports it again.
# Beyond -Wall -Wextra: an implicit copy of a class with its own destructor (a double free).
cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-clang.cmake" \
      -DCMAKE_C_FLAGS="-fdiagnostics-absolute-paths -Werror" \
      -DCMAKE_CXX_FLAGS="-fdiagnostics-absolute-paths -Werror -Wdeprecated-copy-with-user-provided-dtor" >/dev/null
out=$tree/lint
rm -rf "$out" && mkdir -p "$out/tidy"

# One line per product translation unit: its source and the object the clang tree makes of
# it (a file several targets compile counts once, with its own folder's object).
python3 - "$tree/compile_commands.json" "$root" "$folders" >"$out/units.txt" <<'EOF'
import json, os, re, shlex, sys
commands, root, folders = sys.argv[1], sys.argv[2], sys.argv[3].split('|')
units = {}
for entry in json.load(open(commands)):
    source = os.path.relpath(entry['file'], root)
    folder = source.split('/')[0]
    if folder not in folders or not re.search(r'\.(c|cpp)$', source):
        continue
    words = shlex.split(entry['command'])
    target = words[words.index('-o') + 1]
    if source not in units or target.startswith(folder + '/'):
        units[source] = target
for source in sorted(units):
    print(source + '\t' + units[source])
for folder in folders:  # a file no target compiles is neither built nor linted: say so
    for base, _, names in os.walk(os.path.join(root, folder)):
        for name in names:
            source = os.path.relpath(os.path.join(base, name), root)
            if re.search(r'\.(c|cpp)$', name) and source not in units:
                print('lint: no target compiles ' + source + ', so it is not linted', file=sys.stderr)
EOF
count=$(wc -l <"$out/units.txt")
[ "$count" -gt 0 ] || { echo "lint: no product files in $tree/compile_commands.json" >&2; exit 2; }

# Diagnostics of a log, one block each (the line with file:line:col, then its source line,
# caret and notes), each block once, paths relative to the checkout.
blocks() {
  awk -v root="$root/" '
    function flush() { if (block != "" && !(head in seen)) { seen[head] = 1; printf "%s", block } block = "" }
    /^[^ ].*:[0-9]+:[0-9]+: (warning|error): / { flush(); head = $0; sub(root, "", head); block = head "\n"; next }
    /^[^ ].*:[0-9]+:[0-9]+: note: / { if (block != "") { line = $0; sub(root, "", line); block = block line "\n" } next }
    /^(\[[0-9]+\/[0-9]+\]|FAILED:|ninja:|[0-9]+ (warning|error)s?( and [0-9]+ errors?)? generated|Error while processing)/ { flush(); next }
    { if (block != "") block = block $0 "\n" }
    END { flush() }' "$@"
}

echo "== lint: clang -Wall -Wextra -Wdeprecated-copy-with-user-provided-dtor, $count product files"
compile_status=0
cut -f2 "$out/units.txt" | xargs ninja -C "$tree" -k 0 -j "$jobs" >"$out/clang.log" 2>&1 || compile_status=$?
blocks "$out/clang.log" >"$out/clang.txt"
cat "$out/clang.txt"
if [ "$compile_status" -ne 0 ] && [ ! -s "$out/clang.txt" ]; then
  tail -n 30 "$out/clang.log"  # a failure without a diagnostic (a missing tool, a broken tree)
fi

compiled=$(date +%s)
echo "== lint: clang-tidy with .clang-tidy, $jobs files at once"
# A file's result is kept under the hash of what clang-tidy would read: its command, the
# preprocessed text with its macros and comments (NOLINT ones included), the .clang-tidy
# files and the tool's version, each with the checkout's own folder taken out. A run thus
# analyses again only the files a change reaches, and a new clone or worktree finds the
# results of the ones before it.
tidy_status=0
cache=${EBX_LINT_CACHE:-${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}/ebrodex-lint}
python3 - "$tree" "$out" "$root" "$folders" "$jobs" "$cache" <<'EOF' || tidy_status=$?
import concurrent.futures, glob, hashlib, json, os, shlex, subprocess, sys, tempfile, time
tree, out, root, folders, jobs, cache = sys.argv[1:4] + [sys.argv[4], int(sys.argv[5]), sys.argv[6]]
header_filter = '^' + root + '/(' + folders + ')/'
here = b'@CHECKOUT@'  # the checkout's folder in what is hashed and kept
try:
    os.makedirs(cache, exist_ok=True)
    usable = os.access(cache, os.W_OK)
except OSError:
    usable = False
if not usable:  # a home that cannot be written: the results stay with this checkout
    cache = os.path.join(tree, 'tidy-cache')
    os.makedirs(cache, exist_ok=True)
def target(entry):
    words = shlex.split(entry['command'])
    return words[words.index('-o') + 1]
commands = {target(e): e for e in json.load(open(os.path.join(tree, 'compile_commands.json'))) if ' -o ' in e['command']}
tool = ['clang-tidy', '--quiet', '-p', tree, '--header-filter=' + header_filter, '--extra-arg=-w']
salt = subprocess.run(['clang-tidy', '--version'], capture_output=True, text=True).stdout
configs = [os.path.join(root, '.clang-tidy')]
for folder in folders.split('|'):
    configs += sorted(glob.glob(os.path.join(root, folder, '**', '.clang-tidy'), recursive=True))
for config in configs:
    salt += os.path.relpath(config, root) + open(config).read()
salt += repr(tool).replace(root, here.decode())

def key(path, entry):
    words = shlex.split(entry['command'])
    at = words.index('-o')
    words = words[:at] + words[at + 2:]
    words = [w for w in words if w != '-c' and w != path] + ['-E', '-CC', '-dD', '-w', '-o', '-', path]
    text = subprocess.run(words, cwd=entry['directory'], capture_output=True).stdout
    command = (entry['directory'] + '\n' + entry['command']).encode()
    return hashlib.sha256((salt.encode() + command + text).replace(root.encode(), here)).hexdigest()

def keep(log, kept):  # written whole or not at all: runs of several checkouts share the cache
    with open(log, 'rb') as f:
        text = f.read().replace(root.encode(), here)
    fd, temporary = tempfile.mkstemp(dir=cache, suffix='.part')
    with os.fdopen(fd, 'wb') as f:
        f.write(text)
    os.replace(temporary, kept)

def take(kept, log):
    with open(kept, 'rb') as f:
        text = f.read().replace(here, root.encode())
    with open(log, 'wb') as f:
        f.write(text)

def tidy(unit):
    source, obj = unit
    path = os.path.join(root, source)
    log = os.path.join(out, 'tidy', source.replace('/', '_') + '.log')
    kept = os.path.join(cache, key(path, commands[obj]) + '.log')
    used.add(kept)
    try:
        take(kept, log)
        os.utime(kept)
        return True, True
    except FileNotFoundError:
        pass
    run = subprocess.run(tool + [path], capture_output=True, text=True)
    with open(log, 'w') as f:
        f.write(run.stdout + run.stderr)
    if run.returncode == 0:  # a file that failed to parse is analysed again next time
        keep(log, kept)
    return run.returncode == 0, False

used = set()
units = [tuple(line.split('\t')) for line in open(os.path.join(out, 'units.txt')).read().splitlines()]
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    results = dict(zip((u[0] for u in units), pool.map(tidy, units)))
failed = [s for s, (ok, _) in results.items() if not ok]
# Results unused for two weeks go (older states of files; a branch switched back to soon
# finds its own still there).
for name in os.listdir(cache):
    kept = os.path.join(cache, name)
    try:
        if kept not in used and time.time() - os.path.getmtime(kept) > 14 * 86400:
            os.remove(kept)
    except FileNotFoundError:  # another checkout's run removed it first
        pass
print('%d files analysed, %d unchanged since an earlier run' %
      (sum(1 for _, cached in results.values() if not cached), sum(1 for _, cached in results.values() if cached)))
for source in failed:  # its errors are among the findings below; the whole output is here
    print('clang-tidy failed on %s: %s' % (source, os.path.join(out, 'tidy', source.replace('/', '_') + '.log')))
sys.exit(1 if failed else 0)
EOF
shopt -s nullglob
blocks /dev/null "$out"/tidy/*.log >"$out/tidy.txt"
cat "$out/tidy.txt"

# Layout, of the tests and tools too: every C++ file as .clang-format lays it out.
echo "== lint: clang-format"
find "$root" -path "$root/build" -prune -o -path "$root/.git" -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run >"$out/format.log" 2>&1 || true
blocks "$out/format.log" >"$out/format.txt"
grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' "$out/format.txt" || true

findings=$(cat "$out/clang.txt" "$out/tidy.txt" "$out/format.txt" | grep -cE '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' || true)
now=$(date +%s)
echo "== lint: $findings warnings and findings in $((now - started)) s" \
     "(configure and clang $((compiled - started)) s, clang-tidy and clang-format $((now - compiled)) s)"
if [ "$findings" -gt 0 ]; then
  cat "$out/clang.txt" "$out/tidy.txt" "$out/format.txt" |
    sed -nE 's/^[^ ].*:[0-9]+:[0-9]+: (warning|error): .*\[([^]]+)\]$/\2/p' | sort | uniq -c | sort -rn
  echo "Fix each, or where the code means it, suppress it at its line: // NOLINT(<check>): <why>"
  echo "Layout: clang-format -i <file>"
  exit 1
fi
[ "$compile_status" -eq 0 ] && [ "$tidy_status" -eq 0 ] || exit 1
