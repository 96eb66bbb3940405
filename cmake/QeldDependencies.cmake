# Every outside library the project uses, looked up once for the whole tree. Each target then
# links exactly the ones whose headers it includes.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)                        # OpenSSL::Crypto: the local publisher's MD5

# PkgConfig::<name>
pkg_check_modules(jsoncpp REQUIRED IMPORTED_TARGET GLOBAL jsoncpp)      # JSON texts
pkg_check_modules(curl REQUIRED IMPORTED_TARGET GLOBAL libcurl)         # HTTP client
pkg_check_modules(glib REQUIRED IMPORTED_TARGET GLOBAL glib-2.0)        # MD5, base64 (in the process for Pango anyway)
pkg_check_modules(zlib REQUIRED IMPORTED_TARGET GLOBAL zlib)            # inflating zip entries
pkg_check_modules(stb REQUIRED IMPORTED_TARGET GLOBAL stb)              # PNG decoding
pkg_check_modules(x11 REQUIRED IMPORTED_TARGET GLOBAL x11 xext xrender) # Xlib with MIT-SHM, XShape, XRender
pkg_check_modules(cairo REQUIRED IMPORTED_TARGET GLOBAL cairo)          # drawing
pkg_check_modules(pango REQUIRED IMPORTED_TARGET GLOBAL pangocairo)     # text, drawn with Cairo
pkg_check_modules(xtst REQUIRED IMPORTED_TARGET GLOBAL xtst)            # synthetic input, for tests
pkg_check_modules(httplib REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)  # local publisher, test servers
pkg_check_modules(gio REQUIRED IMPORTED_TARGET GLOBAL gio-unix-2.0)     # desktop entries started as desktops do, for tests
