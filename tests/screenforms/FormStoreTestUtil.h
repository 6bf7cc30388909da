/*
 * Lays out on disk what form stores need, a priority file, a configuration with its path stores
 * and DAT files filled with forms, and catches the protocols raised meanwhile. SetUp writes the
 * priority file and an empty configuration; a test then fills files with MakeForms and registers
 * them with Configure, which drops the global DAT path list and has it built again. The protocol
 * hook sorts what it catches into shown and the inherited missingProtocol.
 */
#pragma once
// Form stores over DAT files of a configuration laid out in a temporary
// folder: system priority 40, working 50, files below 45 read-only.
#include "../database/DatPathTestUtil.h"

#include "screenforms/FormProtocol.h"

#include <optional>

struct TStoredForm {
    QString Name;
    QString Caption;
    QString TableForm = QStringLiteral("(нет)");
    QByteArray Stream;  // no "Controls" when empty
    QString TableName = QStringLiteral("TABLE");
};

class FormStoreFixture : public DatPathFixture {
protected:
    // Pairs of lines and caption, in the order shown. Protocols of the configuration check go to
    // missingProtocol instead.
    std::vector<std::pair<QStringList, QString>> shown;
    // Optional, so that the hook starts late in SetUp and can be dropped at a chosen point in
    // TearDown.
    std::optional<THookScope<IProtocolPresenter>> protocolRecorder;

    void SetUp() override
    {
        DatPathFixture::SetUp();
        // System 40, working 50; files below 45 open read-only.
        MakePriorityFile("prog/PRIORITY.DAT", 40, 50, 45);
        SetDatFolder(Path("cfg/"));
        DatPathLogon().CfgFile = QStringLiteral("forms.cfg");
        Configure({});
        // The protocol of missing DAT files stays the base fixture's.
        protocolRecorder.emplace([this](const TProtocolView& view, quint16, int) {
            // The caption alone decides where a protocol goes, so this text must match the
            // checker's wording exactly.
            if (view.Caption == QStringLiteral("Протокол проверки конфигурации")) {
                missingProtocol << view.Caption;
                missingProtocol += *view.Lines;
            } else {
                shown.emplace_back(*view.Lines, view.Caption);
            }
            return false;
        });
    }
    void TearDown() override
    {
        // Dropped first, so that the base teardown runs without a hook that points into this
        // fixture.
        protocolRecorder.reset();
        DatPathFixture::TearDown();
    }

    // A configuration with one path store per file; each entry is
    // "NAME=relative path".
    void Configure(const QStringList& entries)
    {
        QString cfg = QStringLiteral("[DATPATH]\r\n");
        // Runs at least once: an empty list still gives DB1=store1.ini, with empty [NAME] and
        // [PATH] sections.
        for (qsizetype i = 0; i < std::max<qsizetype>(entries.size(), 1); ++i) {
            const QString store = QStringLiteral("store%1.ini").arg(i + 1);
            cfg += QStringLiteral("DB%1=%2\r\n").arg(i + 1).arg(store);
            QString ini = QStringLiteral("[NAME]\r\n");
            QString paths = QStringLiteral("[PATH]\r\n");
            if (i < entries.size()) {
                // For "FORMS=data/f.dat" the name is FORMS; [NAME] gets "FORMS=Мастер" and [PATH]
                // gets the entry unchanged.
                const QString name = entries[i].section(u'=', 0, 0);
                ini += name + QStringLiteral("=Мастер\r\n");
                paths += entries[i] + QStringLiteral("\r\n");
            }
            WriteText("cfg/" + store, ini + paths);
        }
        WriteText("cfg/forms.cfg", cfg);
        // The list is dropped after the files are written, so that the next GetDatFilePaths works
        // from the new configuration.
        FreeDatFilePaths();
        ASSERT_NE(GetDatFilePaths(), nullptr);
    }

    // A DAT file of forms as the store keeps them.
    QString MakeForms(const QString& rel, int priority, const std::vector<TStoredForm>& forms,
                      const QString& type = QStringLiteral("SC"))
    {
        MakeDat(rel, type, priority);
        TConfigBase base;
        // EXPECT, because ASSERT cannot be used in a method that returns a value; the writes below
        // run even after a failed open.
        EXPECT_TRUE(base.Open(Path(rel), false, QString(), 0));
        for (const TStoredForm& f : forms) {
            const int part = base.OpenPart(-1, f.Name, true);
            const int form = base.OpenCollection(part, QStringLiteral("Form"), true);
            base.WriteString(form, 3, f.Caption);
            base.WriteString(form, 2, f.TableName);
            base.WriteString(form, 103, QStringLiteral("автор"));
            base.WriteString(form, 104, QStringLiteral("01.02.2024 03:04:05"));
            base.WriteString(form, 963, QStringLiteral("ещё"));
            base.CloseCollection(form);
            const int tf = base.OpenCollection(part, QStringLiteral("TableForm"), true);
            base.WriteString(tf, 0, f.TableForm);
            base.CloseCollection(tf);
            if (!f.Stream.isEmpty()) {
                const int controls = base.OpenCollection(part, QStringLiteral("Controls"), true);
                base.WriteBinary(controls, 0, f.Stream.constData(), int(f.Stream.size()));
                base.CloseCollection(controls);
            }
            base.ClosePart(part);
        }
        base.Close();
        // The full path, for opening the file directly; Configure takes the relative one.
        return Path(rel);
    }
};
