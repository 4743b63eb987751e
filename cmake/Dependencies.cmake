# System libraries, all from Debian packages (see scripts/install-deps.sh).

find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(PCRE REQUIRED IMPORTED_TARGET libpcre)
# Sequence files in XML.
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# Font subsets embedded with text beyond a standard font's encoding.
pkg_check_modules(HBSUBSET REQUIRED IMPORTED_TARGET harfbuzz-subset)
# The settings file's change check hashes with XXH3, its code compiled in
# from the header (no library loaded at start).
find_path(XXHASH_INCLUDE_DIR xxhash.h REQUIRED)
# Mail is sent through libcurl's SMTP client.
find_package(CURL REQUIRED)

# Debian ships MuPDF as static archives and its pkg-config file is wrong,
# so the link line is spelled out. It is linked into the shared host library
# only, so its fonts are carried once. The libraries it reads fonts and
# images with, zlib (streams and saves), its HTML parser and its script
# engine are opened on the first call into them where the host can make the
# stubs for that (host/core/LateLinked.cpp, x86-64); elsewhere they are
# linked.
add_library(mupdf_static INTERFACE)
target_link_libraries(mupdf_static INTERFACE mupdf mupdf-third m)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(FOLINAR_LATE_STUBS ON)
  enable_language(ASM)
else()
  set(FOLINAR_LATE_STUBS OFF)
  target_link_libraries(mupdf_static INTERFACE z harfbuzz freetype jbig2dec jpeg openjp2 gumbo mujs)
endif()

# TIFF export of the host's from-PDF converter.
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
# Zip archives unpacked by the extraction run (opened on first use: its
# header only).
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

# Compound files (e-mail message files) are read through libgsf.
pkg_check_modules(GSF REQUIRED IMPORTED_TARGET libgsf-1)
