#pragma once
// A text that is empty in nearly every object that holds it, in one pointer
// instead of a QString's three words: an empty one allocates nothing. Read
// it as a const QString&; assign it from a QString.
#include <QString>

#include <memory>
#include <utility>

class TSparseText {
public:
    TSparseText() = default;
    TSparseText(const QString& text) { Set(text); }
    TSparseText(QString&& text) { Set(std::move(text)); }
    TSparseText(const TSparseText& other) { Set(other.Text()); }
    TSparseText(TSparseText&&) noexcept = default;
    TSparseText& operator=(const TSparseText& other)
    {
        if (this != &other)
            Set(other.Text());
        return *this;
    }
    TSparseText& operator=(TSparseText&&) noexcept = default;
    TSparseText& operator=(const QString& text)
    {
        Set(text);
        return *this;
    }
    TSparseText& operator=(QString&& text)
    {
        Set(std::move(text));
        return *this;
    }

    const QString& Text() const
    {
        static const QString empty;
        return m_text ? *m_text : empty;
    }
    operator const QString&() const { return Text(); }

    bool isEmpty() const { return !m_text; }
    qsizetype size() const { return m_text ? m_text->size() : 0; }
    QString trimmed() const { return Text().trimmed(); }

    friend bool operator==(const TSparseText& a, const TSparseText& b) { return a.Text() == b.Text(); }
    friend bool operator==(const TSparseText& a, const QString& b) { return a.Text() == b; }
    friend bool operator==(const QString& a, const TSparseText& b) { return a == b.Text(); }
    friend bool operator==(const TSparseText& a, const char* b) { return a.Text() == QString::fromUtf8(b); }

private:
    template <class S>
    void Set(S&& text)
    {
        if (text.isEmpty())
            m_text.reset();
        else if (m_text)
            *m_text = std::forward<S>(text);
        else
            m_text = std::make_unique<QString>(std::forward<S>(text));
    }

    std::unique_ptr<QString> m_text;
};
