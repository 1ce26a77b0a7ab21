/*
 * Decodes PNG and JPEG data held in memory into tightly packed 8-bit RGBA, choosing the decoder by
 * the leading bytes. Both decoders check the size from the header before allocating pixels, and
 * report refusal and failure through the status of the result. libpng's simplified reader returns
 * its errors, while libjpeg's arrive by longjmp, so the JPEG state lives in a heap object outside
 * the function that calls setjmp. CMYK pictures are converted to RGB after the library has
 * finished.
 */
#include "platform/engine/io/image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <png.h>

namespace ostrel {

namespace {

bool SizeAllowed(int64_t w, int64_t h) {
  // The sides are tested first, so the product is formed only from values already within limits.
  return w >= 1 && h >= 1 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

DecodedImage Failed(std::string reason) {
  DecodedImage out;
  out.status = DecodedImage::Status::Failed;
  out.reason = std::move(reason);
  return out;
}

DecodedImage Refused(int64_t w, int64_t h) {
  DecodedImage out;
  out.status = DecodedImage::Status::SizeRefused;
  // PNG sizes are unsigned 32-bit values and may not fit an int: 3000000000 is reported as
  // 2147483647.
  out.width = static_cast<int>(std::min<int64_t>(w, INT32_MAX));
  out.height = static_cast<int>(std::min<int64_t>(h, INT32_MAX));
  return out;
}

bool IsPng(std::span<const uint8_t> d) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return d.size() >= 8 && std::memcmp(d.data(), kSignature, 8) == 0;
}

bool IsJpeg(std::span<const uint8_t> d) { return d.size() >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff; }

// --- PNG through libpng's simplified reader ----------------------------------------

DecodedImage DecodePng(std::span<const uint8_t> data) {
  png_image image;
  // libpng expects a zeroed structure with only the version filled in.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
    DecodedImage out = Failed(image.message[0] ? image.message : "not a PNG image");
    png_image_free(&image);
    return out;
  }
  if (!SizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    // The sizes are plain members of the structure, so they can still be read after the free.
    return Refused(image.width, image.height);
  }
  DecodedImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  // Alpha from the colour type or a transparency chunk.
  out.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // Asks libpng to convert whatever the file holds to 8-bit RGBA. This overwrites the file's own
  // format, so hasAlpha has to be taken before it, and the buffer size below computed after it: 10
  // by 5 pixels need 200 bytes.
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    DecodedImage failed = Failed(image.message[0] ? image.message : "corrupt PNG image");
    png_image_free(&image);
    return failed;
  }
  png_image_free(&image);
  out.status = DecodedImage::Status::Ok;
  return out;
}

// --- JPEG through libjpeg-turbo ----------------------------------------------------

// More scans than any real progressive file has; each costs a pass over the image.
constexpr int kMaxJpegScans = 100;

struct JpegError {
  // Must stay the first member: the callbacks get a pointer to the manager and cast it to the
  // whole JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's default handler, which ends the process. The jump lands at the
// setjmp in RunJpeg, so it may run only while that call is active.
[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, error->message);
  std::longjmp(error->jump, 1);
}

// Warnings (damaged but readable data) are not printed; the image is used.
void OnJpegMessage(j_common_ptr, int) {}

void OnJpegProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  // Scan 100 still passes; the jump comes at scan 101.
  if (d->is_decompressor && d->input_scan_number > kMaxJpegScans) {
    auto* error = reinterpret_cast<JpegError*>(cinfo->err);
    std::snprintf(error->message, sizeof error->message, "more than %d scans", kMaxJpegScans);
    std::longjmp(error->jump, 1);
  }
}

// The whole state of one decode, kept outside the frame that calls setjmp so
// that a jump from the library skips no destructor and no C++ object's value
// is lost.
struct JpegJob {
  std::span<const uint8_t> data;
  jpeg_decompress_struct cinfo;
  JpegError error;
  jpeg_progress_mgr progress;
  DecodedImage out;
  bool cmyk = false;
  bool adobe = false;
};

// False when the library reported an error (in job.error.message).
bool RunJpeg(JpegJob& job) {
  if (setjmp(job.error.jump) != 0) return false;
  jpeg_decompress_struct& cinfo = job.cinfo;
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &job.progress;
  jpeg_mem_src(&cinfo, job.data.data(), static_cast<unsigned long>(job.data.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (!SizeAllowed(cinfo.image_width, cinfo.image_height)) {
    // Still returns true: the library didn't fail, and the caller finds the refusal in the status.
    job.out = Refused(cinfo.image_width, cinfo.image_height);
    return true;
  }
  // libjpeg turns YCCK into CMYK but neither into RGB, so both are read as CMYK and converted in
  // DecodeJpeg.
  job.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = job.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 4 || !SizeAllowed(cinfo.output_width, cinfo.output_height)) {
    job.out = Failed("unsupported JPEG layout");
    return true;
  }
  job.out.width = static_cast<int>(cinfo.output_width);
  job.out.height = static_cast<int>(cinfo.output_height);
  job.out.rgba.resize(static_cast<size_t>(job.out.width) * static_cast<size_t>(job.out.height) * 4);
  const size_t stride = static_cast<size_t>(job.out.width) * 4;
  while (cinfo.output_scanline < cinfo.output_height) {
    // Points straight into the result; the library advances output_scanline after each row.
    JSAMPROW row = job.out.rgba.data() + static_cast<size_t>(cinfo.output_scanline) * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  // Saved because the decompressor is destroyed before the colours are converted.
  job.adobe = cinfo.saw_Adobe_marker;
  jpeg_finish_decompress(&cinfo);
  job.out.status = DecodedImage::Status::Ok;
  return true;
}

DecodedImage DecodeJpeg(std::span<const uint8_t> data) {
  auto job = std::make_unique<JpegJob>();
  std::memset(&job->cinfo, 0, sizeof job->cinfo);  // destroying it is safe before creation
  job->data = data;
  job->error.message[0] = '\0';
  // Fills the whole manager with defaults, so the two replacements must come after it.
  job->cinfo.err = jpeg_std_error(&job->error.manager);
  job->error.manager.error_exit = OnJpegError;
  job->error.manager.emit_message = OnJpegMessage;
  job->progress.progress_monitor = OnJpegProgress;
  const bool ran = RunJpeg(*job);
  // Reached after success, refusal and error alike, so the library's memory is released on each
  // path.
  jpeg_destroy_decompress(&job->cinfo);
  if (!ran) return Failed(job->error.message[0] ? job->error.message : "corrupt JPEG image");
  DecodedImage& out = job->out;
  if (out.status != DecodedImage::Status::Ok) return std::move(out);
  if (job->cmyk) {
    // Adobe files store CMYK inverted; others plainly.
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
      int c = out.rgba[i], m = out.rgba[i + 1], y = out.rgba[i + 2], k = out.rgba[i + 3];
      if (!job->adobe) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      // At this point 255 means no ink. With k = 255 the colours pass unchanged, with k = 0 the
      // pixel is black, and c = 128 with k = 128 gives 64.
      out.rgba[i] = static_cast<uint8_t>(c * k / 255);
      out.rgba[i + 1] = static_cast<uint8_t>(m * k / 255);
      out.rgba[i + 2] = static_cast<uint8_t>(y * k / 255);
      out.rgba[i + 3] = 255;
    }
  }
  out.hasAlpha = false;
  // out refers into the job, so without the move the pixels would be copied.
  return std::move(out);
}

}  // namespace

DecodedImage DecodeImage(std::span<const uint8_t> data) {
  if (IsPng(data)) return DecodePng(data);
  if (IsJpeg(data)) return DecodeJpeg(data);
  return Failed("unknown image type");
}

}  // namespace ostrel
