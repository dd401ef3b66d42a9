// Throughput of the update verify path over a buffer of the largest accepted size (150 MiB):
//   - the hex digest as the download and the swap compute it (base::sha256 + hex_digest),
//   - raw OpenSSL SHA-256 (EVP_Digest) on the same buffer, the speed the digest should reach,
//   - Ed25519 verification as the updater does it (over the 64-character digest text), and
//   - Ed25519 verification over the whole buffer, for scale, and
//   - collecting a body of unknown length (16 KiB chunks, as libcurl hands them over) in the
//     download's ByteBuffer against a std::vector: time, and the bytes each holds at the end
//     ("reserved_MiB"; a vector's doubling ends at 256 MiB for 150 MiB of body).
// After the table it prints the digest's throughput as a fraction of raw OpenSSL's.
//
// Run by hand: build with -DTOLMARK_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release, then
//   build/bin/updater_verify_bench
// The key pair is made at run time; no key is stored anywhere.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/crypto/sha256.h"
#include "base/hex.h"
#include "updater/byte_buffer.h"
#include "updater/download.h"
#include "updater/ed25519.h"

namespace {

using tolmark::updater::kMaxUpdateBytes;

const std::vector<std::uint8_t>& buffer() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(kMaxUpdateBytes);
    std::uint32_t x = 2463534242u;
    for (auto& byte : b) {  // xorshift: incompressible, not all one value
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      byte = static_cast<std::uint8_t>(x);
    }
    return b;
  }();
  return bytes;
}

struct Signed {
  std::string public_key_hex;
  std::string digest_text;
  std::string digest_signature_hex;
  std::string buffer_signature_hex;
};

std::string sign(EVP_PKEY* key, const unsigned char* data, std::size_t size) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char signature[64];
  std::size_t length = sizeof signature;
  if (ctx == nullptr || EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) != 1 ||
      EVP_DigestSign(ctx, signature, &length, data, size) != 1) {
    std::abort();
  }
  EVP_MD_CTX_free(ctx);
  return tolmark::base::hex_encode({signature, length});
}

const Signed& signed_buffer() {
  static const Signed result = [] {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (key == nullptr) std::abort();
    unsigned char raw[32];
    std::size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(key, raw, &size);
    Signed s;
    s.public_key_hex = tolmark::base::hex_encode({raw, size});
    s.digest_text = tolmark::base::hex_digest(tolmark::base::sha256(buffer()));
    s.digest_signature_hex = sign(key, reinterpret_cast<const unsigned char*>(s.digest_text.data()),
                                  s.digest_text.size());
    s.buffer_signature_hex = sign(key, buffer().data(), buffer().size());
    EVP_PKEY_free(key);
    return s;
  }();
  return result;
}

void BM_HexDigest(benchmark::State& state) {
  const auto& bytes = buffer();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tolmark::base::hex_digest(tolmark::base::sha256(bytes)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_HexDigest)->Unit(benchmark::kMillisecond);

void BM_RawOpenSslSha256(benchmark::State& state) {
  const auto& bytes = buffer();
  unsigned char digest[32];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RawOpenSslSha256)->Unit(benchmark::kMillisecond);

void BM_Ed25519VerifyDigestText(benchmark::State& state) {
  const Signed& s = signed_buffer();
  for (auto _ : state) {
    auto ok = tolmark::updater::verify_ed25519_signature(s.public_key_hex, s.digest_text,
                                                         s.digest_signature_hex);
    if (!ok.ok()) state.SkipWithError("signature did not verify");
  }
}
BENCHMARK(BM_Ed25519VerifyDigestText)->Unit(benchmark::kMicrosecond);

void BM_Ed25519VerifyWholeBuffer(benchmark::State& state) {
  const Signed& s = signed_buffer();
  const auto& bytes = buffer();
  for (auto _ : state) {
    auto ok =
        tolmark::updater::verify_ed25519_signature(s.public_key_hex, bytes, s.buffer_signature_hex);
    if (!ok.ok()) state.SkipWithError("signature did not verify");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Ed25519VerifyWholeBuffer)->Unit(benchmark::kMillisecond);

void BM_CollectChunkedBody_ByteBuffer(benchmark::State& state) {
  const auto& bytes = buffer();
  constexpr std::size_t kChunk = 16384;
  for (auto _ : state) {
    tolmark::updater::ByteBuffer body;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
      std::size_t n = std::min(kChunk, bytes.size() - at);
      if (!body.append({bytes.data() + at, n}, kMaxUpdateBytes)) state.SkipWithError("no memory");
    }
    state.counters["reserved_MiB"] = static_cast<double>(body.capacity()) / (1 << 20);
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_CollectChunkedBody_ByteBuffer)->Unit(benchmark::kMillisecond);

void BM_CollectChunkedBody_Vector(benchmark::State& state) {
  const auto& bytes = buffer();
  constexpr std::size_t kChunk = 16384;
  for (auto _ : state) {
    std::vector<std::uint8_t> body;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
      std::size_t n = std::min(kChunk, bytes.size() - at);
      body.insert(body.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    state.counters["reserved_MiB"] = static_cast<double>(body.capacity()) / (1 << 20);
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_CollectChunkedBody_Vector)->Unit(benchmark::kMillisecond);

// Keeps each run's bytes per second so the comparison can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto found = run.counters.find("bytes_per_second");
      if (found != run.counters.end()) rates[run.benchmark_name()] = found->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ours = reporter.rates.find("BM_HexDigest");
  auto raw = reporter.rates.find("BM_RawOpenSslSha256");
  if (ours != reporter.rates.end() && raw != reporter.rates.end() && raw->second > 0) {
    std::printf("hex digest: %.0f MiB/s, raw OpenSSL SHA-256: %.0f MiB/s (%.1f%% of raw)\n",
                ours->second / 1048576, raw->second / 1048576, 100 * ours->second / raw->second);
  }
  benchmark::Shutdown();
  return 0;
}
