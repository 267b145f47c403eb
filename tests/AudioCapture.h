#pragma once

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <cstring>
#include <string>
#include <vector>

// What OpenAL Soft's wave output wrote: interleaved stereo float samples.
struct TCapture {
    template <typename T> static T Little(const char* At) {
        T Value;
        std::memcpy(&Value, At, sizeof Value);
        return qFromLittleEndian(Value);
    }

    int Rate = 0;
    std::vector<float> Left, Right;

    static TCapture Read(const QString& Path) {
        TCapture C;
        QFile File(Path);
        if (!File.open(QIODevice::ReadOnly))
            return C;
        const QByteArray Read = File.readAll();
        const std::vector<char> Bytes(Read.begin(), Read.end());
        int Channels = 0, Bits = 0, Tag = 0;
        qsizetype At = 12;
        while (At + 8 <= qsizetype(Bytes.size())) {
            const std::string Id(Bytes.data() + At, 4);
            const auto Size = Little<std::uint32_t>(Bytes.data() + At + 4);
            const char* Body = Bytes.data() + At + 8;
            if (Id == "fmt ") {
                Tag = Little<std::uint16_t>(Body);
                Channels = Little<std::uint16_t>(Body + 2);
                C.Rate = int(Little<std::uint32_t>(Body + 4));
                Bits = Little<std::uint16_t>(Body + 14);
            } else if (Id == "data") {
                // Float samples, plain or as an extensible format.
                if (Channels != 2 || Bits != 32 || (Tag != 3 && Tag != 0xFFFE))
                    return TCapture{};
                const qsizetype Frames =
                    std::min<qsizetype>(Size, qsizetype(Bytes.size()) - (At + 8)) / 8;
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
