# The library's entry folders, each named once, lowest floor first: the
# folders the library's sources come from and whose exports.def rows the
# generator reads (in this order: the order of the headers' families and of
# the manifest's entries). The scalar ones come first: their entries return
# in registers and zero the vector registers they wrote, which the probe
# (cmake/texelkit_library.cmake) measures.
set(TEXELKIT_SCALAR_SUBSYSTEMS primitives coords codecs sampling)
set(TEXELKIT_SUBSYSTEMS ${TEXELKIT_SCALAR_SUBSYSTEMS} soa vecsupport)
