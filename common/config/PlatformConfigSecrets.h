#pragma once
// ConfigSecrets over the platform's secret store: items filed under the program "OVE1" and the
// name "<member>.<key>", so two members on one desktop never see each other's passwords. Whether
// a secret service answers is asked once and remembered for the run. Main thread.
#include <optional>

#include "common/config/ConfigSecrets.h"

namespace ov {

class PlatformConfigSecrets final : public ConfigSecrets {
public:
    explicit PlatformConfigSecrets(int memberSeq) : member_(memberSeq) {}
    bool Available() override;
    bool Store(std::string_view key, std::string_view value) override;
    std::optional<std::string> Lookup(std::string_view key) override;
    void Remove(std::string_view key) override;

private:
    std::string Name(std::string_view key) const;
    const int member_;
    std::optional<bool> available_;
};

}  // namespace ov
