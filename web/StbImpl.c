/* stb's image reading and writing, compiled once into the web build (the desktop links Debian's
   libstb, which has this code built in). */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
