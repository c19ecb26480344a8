# Sourced by the other scripts: installs the Debian packages the project needs.

# ensure_packages PKG...: installs, with apt-get, those that dpkg does not find.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building, running and testing the program needs.
TOVANIC_PACKAGES=(qt6-base-dev cmake ninja-build g++ pkg-config fonts-arphic-uming fonts-arphic-ukai
    fonts-wqy-zenhei qt6-translations-l10n libzip-dev libexpat1-dev zlib1g-dev libxlsxwriter-dev
    libfreexl-dev)
# The year planner's chart; Debian 12's qt6-charts-dev leaves out the Qt OpenGL files it needs.
TOVANIC_PACKAGES+=(qt6-charts-dev libqt6opengl6-dev)

# What scripts/x_smoke.sh needs: an X server, a window manager and the X
# tools that read the frame; tools/strut_panel is built on libxcb.
TOVANIC_X_SMOKE_PACKAGES=(xvfb openbox x11-utils libxcb1-dev)
