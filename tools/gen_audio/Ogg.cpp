// Ogg Vorbis writer for the music: a mono stream at kRate through libvorbisenc. The stream's
// serial number is fixed and the encoder has no random source, so the same samples give the
// same bytes. Every sample is encoded: the decoded stream is exactly as long as the loop.
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <memory>

#include "Synth.h"

namespace gen {

bool WriteOgg(const std::string& path, const Samples& s, float quality) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, kRate, quality) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "spindrel gen_audio");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5350494E);  // fixed serial: repeatable bytes
  bool ok = true;
  ogg_page og;
  auto writePage = [&] {
    ok = ok && std::fwrite(og.header, 1, static_cast<size_t>(og.header_len), f.get()) == static_cast<size_t>(og.header_len);
    ok = ok && std::fwrite(og.body, 1, static_cast<size_t>(og.body_len), f.get()) == static_cast<size_t>(og.body_len);
  };
  ogg_packet head, comments, books;
  vorbis_analysis_headerout(&vd, &vc, &head, &comments, &books);
  ogg_stream_packetin(&os, &head);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &books);
  // The audio starts on a page of its own, as decoders expect.
  while (ogg_stream_flush(&os, &og)) writePage();

  constexpr size_t kBlock = 1024;
  size_t done = 0;
  bool eos = false;
  while (!eos && ok) {
    const size_t n = std::min(kBlock, s.size() - done);
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) buf[0][i] = std::fmax(-1.0f, std::fmin(1.0f, s[done + i]));
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);  // end of stream
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          writePage();
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return ok;
}

}  // namespace gen
