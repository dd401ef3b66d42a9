// The secrets catalogue's rows, one table per family (engines/secret_rows_*.cc), in the order
// secret_rows() joins them. Private to the engines and their tests.
#ifndef TOLMARK_ENGINES_SECRET_ROWS_H_
#define TOLMARK_ENGINES_SECRET_ROWS_H_

#include <span>
#include <string_view>

#include "engines/secret_catalogue.h"

namespace tolmark::engines {

std::span<const SecretRow> secret_rows_six();
std::span<const SecretRow> secret_rows_cloud();
std::span<const SecretRow> secret_rows_code_hosting();
std::span<const SecretRow> secret_rows_registries();
std::span<const SecretRow> secret_rows_ai_and_data();
std::span<const SecretRow> secret_rows_communication();
std::span<const SecretRow> secret_rows_payments();
std::span<const SecretRow> secret_rows_keys_and_tokens();
std::span<const SecretRow> secret_rows_connection_strings();
std::span<const SecretRow> secret_rows_generic();

struct SecretFamily {
  std::string_view name;
  std::span<const SecretRow> (*rows)();
};

// The families in table order.
inline constexpr SecretFamily kSecretFamilies[] = {
    {"scan-secrets", secret_rows_six},
    {"cloud", secret_rows_cloud},
    {"code hosting and CI", secret_rows_code_hosting},
    {"package registries", secret_rows_registries},
    {"AI and data", secret_rows_ai_and_data},
    {"communication", secret_rows_communication},
    {"payments and commerce", secret_rows_payments},
    {"private keys and tokens", secret_rows_keys_and_tokens},
    {"connection strings and URLs", secret_rows_connection_strings},
    {"generic", secret_rows_generic},
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_SECRET_ROWS_H_
