// The one place the stb implementations are compiled, so that their assertions
// report through our own routine (the prebuilt libstb cannot be redirected).
#include "global/assertions.h"

#define STBI_ASSERT(x) assertTrue(x)
#define STBIW_ASSERT(x) assertTrue(x)
#define STBTT_assert(x) assertTrue(x)
#define STBRP_ASSERT(x) assertTrue(x)

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
