#include "configbase/StoredImageKey.h"

#include <QHashFunctions>
#include <QRandomGenerator>

#include <vector>

namespace {

// Seeds drawn once a process: keys are only compared within one run, and
// bytes cannot be made to collide for seeds nobody knows beforehand.
struct TImageKeySeeds {
    std::size_t First;
    std::size_t Second;
};

const TImageKeySeeds& ImageKeySeeds()
{
    static const TImageKeySeeds seeds{std::size_t(QRandomGenerator::system()->generate64()),
                                      std::size_t(QRandomGenerator::system()->generate64()) | 1};
    return seeds;
}

} // namespace

TStoredImageKey TStoredImageKey::Of(QByteArrayView bytes, TLetters letters)
{
    TStoredImageKey key;
    if (bytes.isEmpty())
        return key;
    key.m_size = static_cast<int32_t>(bytes.size());
    key.m_letters = letters;
    const void* data = bytes.data();
    // One folding buffer a thread: the readers run side by side.
    thread_local std::vector<unsigned char> folded;
    if (letters == TLetters::FoldLatin) {
        folded.resize(std::size_t(bytes.size()));
        const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
        for (std::size_t i = 0; i < folded.size(); ++i)
            folded[i] = FoldLatin(from[i]);
        data = folded.data();
    }
    const TImageKeySeeds& seeds = ImageKeySeeds();
    key.m_digest[0] = qHashBits(data, std::size_t(bytes.size()), seeds.First);
    key.m_digest[1] = qHashBits(data, std::size_t(bytes.size()), seeds.Second);
    return key;
}
