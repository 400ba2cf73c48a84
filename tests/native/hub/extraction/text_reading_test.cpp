/*
 * Checks how files become material for search: weighted terms, a bounded piece of valid text, and
 * the facts of an audio file. The file tests write into a temporary folder that FileTest makes and
 * removes for each test, then call read_text_limited or probe_audio on the path. Text that cannot
 * be read is reported by an exception with an exact message, while a failed audio probe gives an
 * empty result. The test with the endless pipe also runs a writer thread and has to release it
 * before the end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "audio_fixture_helpers.h"
#include "extraction/audio_probe.h"
#include "extraction/text_reading.h"

namespace hub {
namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X letters, so this must be a writable array.
    char pattern[] = "/tmp/korvel-extraction-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  std::filesystem::path dir_;
};

TEST(TermVectorTest, CountsAsciiLowerCasedTermsOfThreeBytesAndNormalises) {
  struct Case {
    std::string text;
    std::string vector;
  };
  // Each count is divided by the length of the whole vector. With abc twice and abd once that
  // length is the square root of 5, which gives 2 / 2.236 = 0.894 and 1 / 2.236 = 0.447. Terms
  // under three bytes are dropped, and underscore and hyphen both separate terms.
  const Case cases[] = {
      {"abc abc abd", R"({"abc":0.8944271909999159,"abd":0.4472135954999579})"},
      {"The THE the", R"({"the":1.0})"},
      {"a b c", "{}"},
      {"", "{}"},
      {"\xC3\xA9\xC3\xA9 ab", "{\"\xC3\xA9\xC3\xA9\":1.0}"},                      // two 2-byte letters make a term
      {"\xC3\x89T\xC3\x89", "{\"\xC3\x89t\xC3\x89\":1.0}"},                     // only A to Z are lower-cased
      {"x2y_z2y-abc", R"({"abc":0.5773502691896258,"x2y":0.5773502691896258,"z2y":0.5773502691896258})"},
      {"\xD9\xA3\xD9\xA4\xD9\xA5 \xE2\x85\xA0\xE2\x85\xA1 \xC2\xBD\xC2\xBD", // Nd, Nl, No runs
       "{\"\xC2\xBD\xC2\xBD\":0.5773502691896258,\"\xD9\xA3\xD9\xA4\xD9\xA5\":0.5773502691896258,\"\xE2\x85\xA0\xE2\x85\xA1\":0.5773502691896258}"},
  };
  for (const auto& c : cases) {
    // Both sides are parsed, so key order and number format do not matter here; the check after
    // the loop compares the raw text.
    EXPECT_EQ(nlohmann::json::parse(build_term_vector(c.text)), nlohmann::json::parse(c.vector)) << c.text;
  }
  EXPECT_EQ(build_term_vector("The THE the"), R"({"the":1.0})") << "whole weights keep their decimal point";
}

TEST(TermVectorTest, CountsOnlyTheFirstSixThousandTerms) {
  std::string text;
  // These fill the limit exactly, so a single term counted too many would bring zzz into the
  // vector.
  for (int i = 0; i < 6000; ++i) text += "aaa ";
  text += "zzz zzz";
  EXPECT_EQ(build_term_vector(text), R"({"aaa":1.0})");
}

TEST_F(FileTest, ReadTextLimitedKeepsFiftyThousandCharactersOfValidText) {
  std::string text;
  for (int i = 0; i < 60000; ++i) text += (i % 2) ? "\xC3\xA9" : "a";  // multi-byte characters cross read chunks
  bool cut = false;
  const std::string kept = read_text_limited(write("long.txt", text), &cut);
  // The first 50000 characters are 25000 of one byte and 25000 of two, which makes 75000 bytes.
  EXPECT_EQ(kept, text.substr(0, 75000));
  EXPECT_TRUE(cut);
  // cut is still true from the call before, so this also shows that it is set back to false.
  read_text_limited(write("whole.txt", text.substr(0, 75000)), &cut);
  EXPECT_FALSE(cut) << "exactly the kept characters";

  // Only the kept characters are read and checked: a Latin-1 byte past them
  // is never seen; one among them refuses the file.
  EXPECT_EQ(read_text_limited(write("late-latin1.txt", text + "caf\xE9")), kept);
  try {
    read_text_limited(write("early-latin1.txt", "caf\xE9" + text));
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "File is not valid UTF-8 text");
  }
  EXPECT_THROW(read_text_limited(write("cut.txt", "ab\xE2\x82")), std::runtime_error) << "a truncated last character";
  try {
    read_text_limited((dir_ / "missing").string());
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "No such file or directory (os error 2)");
  }
  EXPECT_EQ(read_text_limited(write("empty.txt", "")), "");
}

TEST_F(FileTest, ReadTextLimitedReadsABoundedPrefixOfRegularFilesOnly) {
  // An 8 GiB sparse file: the prefix is read, not the gigabytes of zeros.
  const std::string huge = write("huge.py", "");
  // The ll suffix is needed, since 8 << 30 does not fit an int. The zeros that are read back are
  // valid one-byte characters.
  ASSERT_EQ(::truncate(huge.c_str(), 8ll << 30), 0);
  EXPECT_EQ(read_text_limited(huge), std::string(50000, '\0'));

  // A FIFO with a writer that never stops, and a link to an endless device.
  // (The writer sees a closed pipe as an error, not as a signal.)
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  const std::string fifo = (dir_ / "endless.py").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  std::atomic<bool> finished{false};
  std::thread writer([&] {
    // Opening a FIFO for writing blocks until something opens it for reading, so the thread may
    // still be waiting here when the checks are over.
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    const std::string chunk(4096, 'a');
    while (fd >= 0 && !done && ::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
    finished = true;
  });
  const std::string zero = (dir_ / "zero.py").string();
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  // The pipe, the link to a device and the folder must be refused before reading: the first two
  // never reach an end of file.
  for (const std::string& path : {fifo, zero, dir_.string()}) {
    try {
      read_text_limited(path);
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), "Source path is not a file: " + path);
    }
  }
  EXPECT_FALSE(probe_audio(fifo)) << "the audio path refuses it too";
  // This comes before the reader opens the pipe, so a writer that gets going again sees the flag
  // and leaves its loop.
  done = true;
  // A reader lets a writer still opening go on; draining it wakes a writer
  // blocked on a full pipe (a reader that came and went may have left it so).
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  char sink[65536];
  // Joining straight away could hang on a writer blocked in open or write. Draining goes on until
  // the thread reports that it is done, with the non-blocking reader trying again each
  // millisecond.
  while (!finished) {
    while (::read(reader, sink, sizeof sink) > 0) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  writer.join();
  ::close(reader);
  ::signal(SIGPIPE, previous);
}

TEST_F(FileTest, AudioProbeReadsTheContainersTrackAndTheTagsAhead) {
  const auto mp3 = probe_audio(write("song.Mp3", hub_test::mp3_with_tags(100)));
  ASSERT_TRUE(mp3);
  EXPECT_EQ(mp3->metadata.format, "MP3");
  // 100 frames of 1152 samples at 44100 Hz last 2612 ms in whole numbers; the report cuts this
  // down to 2 seconds.
  EXPECT_EQ(mp3->metadata.duration_ms, 100u * 1152u * 1000u / 44100u);
  EXPECT_FALSE(mp3->metadata.bitrate);
  EXPECT_EQ(mp3->metadata.title, "Song\xC3\xAF");
  EXPECT_EQ(mp3->metadata.artist, "Artist");
  EXPECT_EQ(mp3->metadata.album, "Caf\xC3\xA9");
  EXPECT_EQ(mp3->report, "Audio format: MP3\nDuration: 2 seconds\nArtist: Artist\nAlbum: Caf\xC3\xA9\nTitle: Song\xC3\xAF");

  const auto flac = probe_audio(write("track.flac", hub_test::flac(44100, 16, 88200)));
  ASSERT_TRUE(flac);
  EXPECT_EQ(flac->metadata.format, "FLAC");
  EXPECT_EQ(flac->metadata.duration_ms, 2000u);
  // For FLAC the bitrate field carries the bits per sample, which the report calls bit depth.
  EXPECT_EQ(flac->metadata.bitrate, 16u);
  EXPECT_FALSE(flac->metadata.title);
  EXPECT_EQ(flac->report, "Audio format: FLAC\nDuration: 2 seconds\nBit depth: 16");

  const auto wav = probe_audio(write("noext", hub_test::wav(8000, 16, 12000)));
  ASSERT_TRUE(wav);
  // Without an extension the format falls back to AUDIO, yet the content is still recognised:
  // 12000 frames at 8000 Hz are 1500 ms.
  EXPECT_EQ(wav->metadata.format, "AUDIO");
  EXPECT_EQ(wav->metadata.duration_ms, 1500u);

  const auto ogg = probe_audio(write("tone.ogg", hub_test::ogg_vorbis(44100, 66150)));
  ASSERT_TRUE(ogg);
  EXPECT_EQ(ogg->metadata.format, "OGG");
  EXPECT_EQ(ogg->metadata.duration_ms, 1500u) << "the last page of the same stream counts";

  const auto m4a = probe_audio(write("tone.m4a", hub_test::mp4_audio(44100, 1000, 2500)));
  ASSERT_TRUE(m4a);
  EXPECT_EQ(m4a->metadata.duration_ms, 2500u) << "the sound track, not the video track";

  EXPECT_FALSE(probe_audio(write("broken.wav", "RIFF\x10\0\0\0WAVEjunk")));
  EXPECT_FALSE(probe_audio((dir_ / "missing.mp3").string()));
  // A zero rate cannot serve as a divisor, so the duration stays empty while the probe itself
  // succeeds.
  const auto rate_zero = probe_audio(write("zero.flac", hub_test::flac(0, 16, 1000)));
  ASSERT_TRUE(rate_zero);
  EXPECT_FALSE(rate_zero->metadata.duration_ms) << "no duration without a sample rate";
}

}  // namespace
}  // namespace hub
