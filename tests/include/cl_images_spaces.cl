/* cl_images.cl under the kernel flags' address-space map and mangling. */
#define TKCL_NAME(name) tkcl_spaces_##name
#include "cl_images.cl"
