// Secrets catalogue rows: The six rules of `brisvane-tolmark scan-secrets`, names and patterns
// unchanged (their fingerprints and baselines stay valid); the catalogue adds checks and samples to
// them. Each row is written from the issuer's documented token format: prefix, alphabet, length
// and, where documented, the embedded checksum the check verifies. Samples are made up in that
// format.
#include "engines/secret_rows.h"

namespace tolmark::engines {
namespace {

// name, pattern, keywords, check, confidence, secret part, minimum entropy, true sample,
// false sample.
constexpr SecretRow kRows[] = {
    {{},
     "AWS Access Key ID",
     R"(\bAKIA[0-9A-Z]{16}\b)",
     "akia",
     SecretCheck::kAwsKeyId,
     Confidence::kPattern,
     SecretValue::kWholeMatch,
     0.0,
     R"(AKIAEJOOC324CV7HXBJF)",
     R"(AKIA12345)"},
    {{},
     "OpenAI API Key",
     R"(\bsk-[a-zA-Z0-9]{32,}\b)",
     "sk-",
     SecretCheck::kOpenAiMarker,
     Confidence::kPattern,
     SecretValue::kWholeMatch,
     0.0,
     R"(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)",
     R"(sk-short123)"},
    {{},
     "GitHub Personal Access Token",
     R"(\bghp_[a-zA-Z0-9]{36}\b)",
     "ghp_",
     SecretCheck::kGitHubCrc32,
     Confidence::kPattern,
     SecretValue::kWholeMatch,
     0.0,
     R"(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)",
     R"(ghp_tooShort9)"},
    {{},
     "Slack API Token",
     R"(\bxox[baprs]-[0-9a-zA-Z]{10,}\b)",
     "xox",
     SecretCheck::kNone,
     Confidence::kPattern,
     SecretValue::kWholeMatch,
     0.0,
     R"(xoxb-CLxeACkzD7bGaEmRXl)",
     R"(xoxq-12345abcdef99)"},
    {{},
     "RSA / OpenSSH Private Key Header",
     R"(-----BEGIN (RSA|OPENSSH|EC) PRIVATE KEY-----)",
     " private key-----",
     SecretCheck::kPrivateKeyBlock,
     Confidence::kPattern,
     SecretValue::kWholeMatch,
     0.0,
     R"("key": "-----BEGIN RSA PRIVATE KEY-----\nMIIBOgIBAAJBAKj34GkxFhD90vcNLYLInFEX6Ppy1tPf9Cnzj4p4WGeKLs1Pt8Qu\n-----END RSA PRIVATE KEY-----\n")",
     R"(-----BEGIN RSA PUBLIC KEY-----)"},
    {{},
     "Stripe Secret Key",
     R"(\bsk_live_[0-9a-zA-Z]{24,}\b)",
     "sk_live_",
     SecretCheck::kNone,
     Confidence::kPattern,
     SecretValue::kWholeMatch,
     0.0,
     R"(sk_live_MCXjf6a4XQbNrnaH2HxVGZfqWaZLB)",
     R"(sk_live_short)"},
};

}  // namespace

std::span<const SecretRow> secret_rows_six() { return kRows; }

}  // namespace tolmark::engines
