#pragma once
// What the user sees of a server operation: the caption and status line of
// its progress box and the message of its failure, one row per template id.
#include <QString>

#include <array>
#include <cstdint>

class TServerEM {
public:
    TServerEM() = default;
    TServerEM(uint8_t templateId, QString progressText, QString progressStatus, QString errorText,
              QString extraText = {})
        : TemplateId(templateId), ProgressText(std::move(progressText)), ProgressStatus(std::move(progressStatus)),
          ErrorText(std::move(errorText)), ExtraText(std::move(extraText))
    {
    }
    virtual ~TServerEM() = default;
    TServerEM(const TServerEM&) = default;
    TServerEM& operator=(const TServerEM&) = default;

    uint8_t TemplateId = 0;
    QString ProgressText;
    QString ProgressStatus;
    QString ErrorText;
    QString ExtraText;
};

constexpr int ServerEMCount = 70;

// The rows by template id 0..69; ids without a message keep an empty row.
// Filled on first use and never changed: server objects copy a row.
const std::array<TServerEM, ServerEMCount>& ServerEMTable();
