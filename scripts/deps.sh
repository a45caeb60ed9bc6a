# Sourced by run.sh and test.sh: installs the Debian packages the build needs, only when some
# are missing (a fresh machine has none; CI has no standard input).
vorel_packages=(
  cmake ninja-build g++ lld ccache pkg-config python3 util-linux gzip
  clang libclang-rt-14-dev    # the sanitizer trees' compiler and its ASan, UBSan and TSan runtimes
  libgtest-dev libgmock-dev libbenchmark-dev
  mono-devel libmono-2.0-dev nunit-console libnunit-cil-dev
  zlib1g-dev libxml2-utils
  attr  # getfattr: the platform tests read the no-backup extended attribute
  libegl-dev libgles-dev      # EGL and GL ES headers and loaders for the graphics device
  libegl-mesa0 libgl1-mesa-dri # Mesa's surfaceless EGL platform and software rasteriser for the GL tests
  flex                        # generates the Tintscript shader scanner
  bison                       # generates the Tintscript shader parser
  libpng-dev libjpeg62-turbo-dev # PNG and JPEG coding of images
  python3-pil                 # Pillow: the image tests' independent PNG and JPEG oracle
  libglu1-mesa-dev            # GLU's tessellator under the libtess2-shaped layer (Platform/Tess2)
  libbullet-dev               # Bullet under the physics kit (Platform/PhysicsKit)
  libbox2d-dev                # Box2D 2.4 under the 2D physics module (Runtime/Physics2D)
  liblzma-dev xz-utils        # LZMA decoding of streamed asset files; xz is the tests' independent encoder
  libsdl2-dev                 # game controllers: SDL's game-controller subsystem and its virtual joysticks
  libx11-dev                  # the desktop window (Platform/DesktopWindow): Xlib, with EGL's X11 platform
  xvfb xdotool imagemagick    # the window tests: an X server of their own, a person's clicks and keys, import's screenshots
  libvorbis-dev libogg-dev    # the audio kit: Ogg Vorbis decoding (libvorbisfile); the tests' encoder (libvorbisenc)
  sox                         # the audio filter tests' independent oracle (low-pass and high-pass)
  libcurl4-openssl-dev        # downloads: URL connections over libcurl's multi interface
  libenet-dev                 # ENet under the network kit (Platform/NetworkKit): peers, reliability, channels
  ca-certificates             # the system trust store of HTTPS downloads
  openssl                     # the download tests make their certificates with openssl req -x509
  libfreetype-dev             # FreeType: dynamic fonts open faces and rasterise glyphs through it
  fonts-dejavu-core           # the default font (built into the Data folder) and the font tests' faces
  fontconfig                  # fc-query: the font tests' independent reference of family and style
  locales                     # de_DE.UTF-8: the procedural preset text is tested under a decimal-comma locale
  tzdata                      # the zone files: the notification date tests run under a +5:30 zone
)

vorel_install_deps() {
  local missing=()
  local p
  for p in "${vorel_packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  vorel_generate_locales
}

# Generates the decimal-comma locale the locale-independence tests switch to, when it is missing.
vorel_generate_locales() {
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # Without it the locale tests skip, so a failure here is reported, not fatal.
    {
      [ ! -f /etc/locale.gen ] || $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
      grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
      $sudo locale-gen
    } || echo "warning: could not generate de_DE.UTF-8; the locale tests will skip" >&2
  fi
}

# Parallel jobs for builds and ctest: VOREL_JOBS when set, else every core.
vorel_jobs() {
  if [ -n "${VOREL_JOBS:-}" ]; then echo "$VOREL_JOBS"; else nproc 2>/dev/null || echo 2; fi
}

# A session's runtime folder for the players and tests: without XDG_RUNTIME_DIR the sound-server
# client under SDL's audio makes a new /tmp/pulse-* folder on every start and never removes it.
vorel_runtime_dir() {
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$PWD/.runtime"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  fi
}
