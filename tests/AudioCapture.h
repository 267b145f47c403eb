#pragma once

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <cstring>
#include <vector>

// What OpenAL Soft's wave output wrote: interleaved stereo float samples.
struct TCapture {
    int Rate = 0;
    std::vector<float> Left, Right;

    static TCapture Read(const QString& Path) {
        TCapture C;
        QFile File(Path);
        if (!File.open(QIODevice::ReadOnly))
            return C;
        const QByteArray Bytes = File.readAll();
        int Channels = 0, Bits = 0, Tag = 0;
        qsizetype At = 12;
        while (At + 8 <= Bytes.size()) {
            const QByteArray Id = Bytes.mid(At, 4);
            const auto Size = qFromLittleEndian<std::uint32_t>(Bytes.constData() + At + 4);
            const char* Body = Bytes.constData() + At + 8;
            if (Id == "fmt ") {
                Tag = qFromLittleEndian<std::uint16_t>(Body);
                Channels = qFromLittleEndian<std::uint16_t>(Body + 2);
                C.Rate = int(qFromLittleEndian<std::uint32_t>(Body + 4));
                Bits = qFromLittleEndian<std::uint16_t>(Body + 14);
            } else if (Id == "data") {
                // Float samples, plain or as an extensible format.
                if (Channels != 2 || Bits != 32 || (Tag != 3 && Tag != 0xFFFE))
                    return TCapture{};
                const qsizetype Frames = std::min<qsizetype>(Size, Bytes.size() - (At + 8)) / 8;
                C.Left.resize(Frames);
                C.Right.resize(Frames);
                for (qsizetype I = 0; I < Frames; ++I) {
                    std::memcpy(&C.Left[I], Body + I * 8, 4);
                    std::memcpy(&C.Right[I], Body + I * 8 + 4, 4);
                }
                return C;
            }
            At += 8 + Size + (Size & 1);
        }
        return TCapture{};
    }
};
