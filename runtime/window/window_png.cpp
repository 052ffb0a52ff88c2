// stb's PNG writer is header-only; its code is compiled here, once.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
