# Sourced by the commands that configure a build tree (build.sh, lint.sh) with the checkout's
# folder in $root: compiles go through ccache when it is installed and no launcher is set
# already, with the checkout as ccache's base folder, so a new clone or worktree reuses what
# an earlier one compiled. CCACHE_DISABLE=1 compiles everything afresh. A tree keeps the
# launcher it was configured with. Without a cache folder it can write, compiles go straight
# to the compiler.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  _ebx_ccache_dir=$(ccache -k cache_dir 2>/dev/null || true)
  if [ -n "$_ebx_ccache_dir" ] && mkdir -p "$_ebx_ccache_dir" 2>/dev/null && [ -w "$_ebx_ccache_dir" ]; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
  fi
  unset _ebx_ccache_dir
fi
