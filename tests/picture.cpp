/*
 * Decodes an image file with stb_image into tightly packed RGB bytes, leaving the picture empty
 * when loading fails.
 */
#include "tests/picture.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace fh::test {

Picture load_picture(const std::filesystem::path& file) {
  Picture p;
  int channels = 0;
  // The last argument asks for three bytes per pixel whatever the file holds; the size copied
  // below counts on it.
  unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
  if (!data) return p;
  p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 3);
  stbi_image_free(data);
  return p;
}

}  // namespace fh::test
