// The update context: created once at program start and shared (std::shared_ptr) by the offer
// step and every update task; it lives as long as its longest holder.
//
// Thread-safety: everything but the set of attempted versions is fixed at construction and only
// read afterwards; that set is guarded by one mutex, and the offer step's look-up and insertion
// happen under one lock, so one version can never start two tasks.
// Tested by tests/updater/update_task_test.cc.
#ifndef TOLMARK_UPDATER_UPDATE_CONTEXT_H_
#define TOLMARK_UPDATER_UPDATE_CONTEXT_H_

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "updater/http_client.h"
#include "updater/platform/privileges.h"
#include "updater/platform/swap_platform.h"
#include "updater/release_statement.h"
#include "updater/update_output.h"
#include "updater/version.h"

namespace tolmark::updater {

// The value of the build setting TOLMARK_UPDATE_ACCEPT_DIGEST_ONLY_SIGNATURES.
bool build_accepts_digest_only_signatures();

class UpdateContext {
 public:
  struct Options {
    HttpClient http_client;
    // 64 hex digits of the Ed25519 public key update signatures are checked with. Empty (an
    // unconfigured build) makes every signature check fail.
    std::string verification_key_hex;
    // Whether a record without a release statement signature is still accepted (its digest
    // signature is always required). The default is the build setting
    // TOLMARK_UPDATE_ACCEPT_DIGEST_ONLY_SIGNATURES, OFF unless a build turns it on.
    bool accept_digest_only_signatures = build_accepts_digest_only_signatures();
    // Whether a release signature over the older statement (updater/release_statement.h, bound
    // to neither product nor platform) is still accepted. The default is the build setting
    // TOLMARK_UPDATE_ACCEPT_V1_RELEASE_STATEMENTS, OFF unless a build turns it on.
    bool accept_v1_release_statements = build_accepts_v1_release_statements();
    // What release statements must name: this product and the platform of this build.
    std::string product = std::string(kProductName);
    std::string target = std::string(build_release_target());
    // Whether the process runs with privileges its caller lacks (set-user-ID and the like): the
    // update task then refuses to run at all (updater/platform/privileges.h).
    bool raised_privileges = platform::runs_with_raised_privileges();
    std::shared_ptr<UpdateOutput> output = standard_update_output();
    std::shared_ptr<platform::SwapPlatform> swap_platform = platform::native_swap_platform();
    std::string current_version = std::string(kCurrentVersion);
  };

  explicit UpdateContext(Options options)
      : current_version_(std::move(options.current_version)),
        http_client_(std::move(options.http_client)),
        verification_key_hex_(std::move(options.verification_key_hex)),
        accept_digest_only_signatures_(options.accept_digest_only_signatures),
        accept_v1_release_statements_(options.accept_v1_release_statements),
        product_(std::move(options.product)),
        target_(std::move(options.target)),
        raised_privileges_(options.raised_privileges),
        output_(std::move(options.output)),
        swap_platform_(std::move(options.swap_platform)) {}

  UpdateContext(const UpdateContext&) = delete;
  UpdateContext& operator=(const UpdateContext&) = delete;

  const std::string& current_version() const { return current_version_; }
  const HttpClient& http_client() const { return http_client_; }
  const std::string& verification_key_hex() const { return verification_key_hex_; }
  bool accepts_digest_only_signatures() const { return accept_digest_only_signatures_; }
  bool accepts_v1_release_statements() const { return accept_v1_release_statements_; }
  const std::string& product() const { return product_; }
  const std::string& target() const { return target_; }
  bool raised_privileges() const { return raised_privileges_; }
  UpdateOutput& output() const { return *output_; }
  platform::SwapPlatform& swap_platform() const { return *swap_platform_; }

  // Inserts `version` into the attempted versions; true when it was not there yet.
  bool mark_attempted(const std::string& version) {
    std::lock_guard<std::mutex> lock(mu_);
    return attempted_versions_.insert(version).second;
  }
  bool was_attempted(const std::string& version) const {
    std::lock_guard<std::mutex> lock(mu_);
    return attempted_versions_.contains(version);
  }

 private:
  const std::string current_version_;
  const HttpClient http_client_;
  const std::string verification_key_hex_;
  const bool accept_digest_only_signatures_;
  const bool accept_v1_release_statements_;
  const std::string product_;
  const std::string target_;
  const bool raised_privileges_;
  const std::shared_ptr<UpdateOutput> output_;
  const std::shared_ptr<platform::SwapPlatform> swap_platform_;

  mutable std::mutex mu_;
  std::set<std::string> attempted_versions_;  // exact texts; never removed, never saved
};

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_UPDATE_CONTEXT_H_
