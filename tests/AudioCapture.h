#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// OpenAL Soft's wave output set up for a capture the tests can model exactly: point sampling
// doubles each frame of the loop, and with the limiter off the mix is written as it sums, not
// ducked when it nears full scale.
inline QByteArray CaptureConf(int Rate, const QString& File) {
    return QString("[general]\ndrivers=wave\nfrequency=%1\nchannels=stereo\n"
                   "sample-type=float32\nresampler=point\noutput-limiter=false\n[wave]\nfile=%2\n")
        .arg(Rate)
        .arg(File)
        .toUtf8();
}

// Points OpenAL Soft at such an output into File, for every device the process opens from now
// on, instead of the silent one the test runs with.
inline bool UseCapture(const QString& Folder, int Rate, const QString& File) {
    QFile Conf(Folder + "/alsoft.conf");
    if (!Conf.open(QIODevice::WriteOnly) || Conf.write(CaptureConf(Rate, File)) < 0)
        return false;
    Conf.close();
    qputenv("ALSOFT_CONF", Conf.fileName().toLocal8Bit());
    qunsetenv("ALSOFT_DRIVERS");
    return true;
}

// What OpenAL Soft's wave output wrote: interleaved stereo float samples.
struct TCapture {
    template <typename T> static T Little(const char* At) {
        T Value;
        std::memcpy(&Value, At, sizeof Value);
        return qFromLittleEndian(Value);
    }

    int Rate = 0;
    std::vector<float> Left, Right;

    // The loudest sample from From on, either channel.
    float Peak(qsizetype From = 0) const {
        float Loudest = 0;
        for (qsizetype N = From; N < qsizetype(Left.size()); ++N)
            Loudest = std::max({Loudest, std::abs(Left[size_t(N)]), std::abs(Right[size_t(N)])});
        return Loudest;
    }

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

// The fire sound in a capture played with point sampling at twice the image's rate: the bed is
// the built-in loop at one gain per stretch, every crackle one clip of the bank at that gain.
struct TFireHearing {
    using TClipBank = std::vector<std::vector<std::int16_t>>;

    const TCapture& C;
    const unsigned char* Image; // 16-bit stereo frames of the loop
    qsizetype LoopFrames;
    qsizetype Start = -1; // capture frame of the loop's first frame
    // Below this a residual is the mixer's rounding, not sound.
    static constexpr double Eps = 1e-6;

    double Bed(qsizetype N, int Ch) const {
        const qsizetype Frame = ((N - Start) / 2) % LoopFrames;
        const unsigned char* At = Image + Frame * 4 + Ch * 2;
        return qFromLittleEndian<std::int16_t>(At) / 32768.0;
    }
    double Out(qsizetype N, int Ch) const { return Ch ? C.Right[N] : C.Left[N]; }

    // The bed's gain over a stretch, blind to the crackles on top: the median ratio first,
    // then least squares over the samples that ratio explains.
    double BedGain(qsizetype From, qsizetype To, int Ch, qsizetype* Explained = nullptr) const {
        std::vector<double> Ratios;
        for (qsizetype N = From; N < To; ++N)
            if (std::abs(Bed(N, Ch)) > 1e-3)
                Ratios.push_back(Out(N, Ch) / Bed(N, Ch));
        if (Ratios.empty())
            return 0;
        std::nth_element(Ratios.begin(), Ratios.begin() + qsizetype(Ratios.size() / 2),
                         Ratios.end());
        const double Rough = Ratios[Ratios.size() / 2];
        double Cross = 0, Own = 0;
        qsizetype Count = 0;
        for (qsizetype N = From; N < To; ++N) {
            const double B = Bed(N, Ch);
            if (std::abs(Out(N, Ch) - Rough * B) <= 1e-4 * std::abs(Rough * B) + Eps) {
                Cross += Out(N, Ch) * B;
                Own += B * B;
                ++Count;
            }
        }
        if (Explained)
            *Explained = Count;
        return Own > 0 ? Cross / Own : 0;
    }

    // The capture frame at which the loop's first frame was played: where the bed explains
    // most of the opening.
    qsizetype FindStart() {
        qsizetype First = 0;
        while (First < qsizetype(C.Left.size()) && C.Left[First] == 0 && C.Right[First] == 0)
            ++First;
        qsizetype Best = -1, BestCount = 0;
        const qsizetype Span = 8192;
        if (First + Span > qsizetype(C.Left.size()))
            return -1;
        for (qsizetype Candidate = std::max<qsizetype>(0, First - 200); Candidate <= First;
             ++Candidate) {
            Start = Candidate;
            qsizetype Count = 0;
            BedGain(First, First + Span, 0, &Count);
            if (Count > BestCount) {
                BestCount = Count;
                Best = Candidate;
            }
        }
        Start = BestCount > Span / 2 ? Best : -1;
        return Start;
    }

    struct TStage {
        qsizetype From, To;
        double Gain[2];
    };
    // Stretches of one bed gain, found in the signal itself; the ramps between them and a
    // block at each end are left out. Silence counts as gain 0.
    std::vector<TStage> Stages(qsizetype To, qsizetype MinLength) const {
        constexpr qsizetype Block = 1024;
        std::vector<TStage> Found;
        TStage Run{Start, Start, {-1, -1}};
        const auto Close = [&] {
            if (Run.To - Run.From >= MinLength + 2 * Block)
                Found.push_back({Run.From + Block, Run.To - Block, {Run.Gain[0], Run.Gain[1]}});
        };
        for (qsizetype From = Start; From + Block <= To; From += Block) {
            qsizetype Explained[2] = {0, 0};
            const double G[2] = {BedGain(From, From + Block, 0, &Explained[0]),
                                 BedGain(From, From + Block, 1, &Explained[1])};
            // A block that a big crackle or a ramp fills says nothing of the bed's gain.
            if (Explained[0] < Block / 4 || Explained[1] < Block / 4)
                continue;
            const auto Same = [&](int Ch) {
                // Loose: one block's estimate wavers, a change of volume is far bigger.
                return std::abs(G[Ch] - Run.Gain[Ch]) <= 0.02 * std::abs(Run.Gain[Ch]) + 1e-9;
            };
            if (!Same(0) || !Same(1)) {
                Close();
                Run = {From, From, {G[0], G[1]}};
            }
            Run.To = From + Block;
        }
        Close();
        // A block misread in the middle of a stage splits it in two; they are one.
        std::vector<TStage> Merged;
        for (const TStage& S : Found) {
            if (!Merged.empty() &&
                std::abs(S.Gain[0] - Merged.back().Gain[0]) <=
                    0.02 * std::abs(Merged.back().Gain[0]) + 1e-9 &&
                std::abs(S.Gain[1] - Merged.back().Gain[1]) <=
                    0.02 * std::abs(Merged.back().Gain[1]) + 1e-9)
                Merged.back().To = S.To;
            else
                Merged.push_back(S);
        }
        for (TStage& S : Merged)
            for (int Ch = 0; Ch < 2; ++Ch)
                S.Gain[Ch] = BedGain(S.From, S.To, Ch);
        return Merged;
    }

    struct TCrackleHeard {
        qsizetype At;
        int Clip;
        double Gain; // relative to the bed's path at full volume
    };
    struct TCrackleCount {
        std::vector<TCrackleHeard> Heard;
        int Unknown = 0;
        qsizetype Leftover = 0; // samples neither bed nor an identified crackle explains
    };
    struct TPair {
        int Clip[2] = {-1, -1};
        double Gain[2] = {0, 0};
        double Misfit = 1e9;
    };
    template <typename TClipAt>
    static TPair FitPair(const std::vector<double> (&R)[2], qsizetype At, qsizetype Length,
                         const TClipBank& Bank, TClipAt Clip) {
        TPair Best;
        for (int A = 0; A < int(Bank.size()); ++A)
            for (int B = A; B < int(Bank.size()); ++B) {
                const qsizetype M = std::min(qsizetype(256), Length - At);
                double Aa = 0, Bb = 0, Ab = 0, Ar = 0, Br = 0, Rr = 0;
                for (qsizetype K = 0; K < M; ++K)
                    for (int Ch = 0; Ch < 2; ++Ch) {
                        const double Va =
                            K < qsizetype(Bank[size_t(A)].size()) ? Clip(A, K, Ch) : 0;
                        const double Vb =
                            K < qsizetype(Bank[size_t(B)].size()) ? Clip(B, K, Ch) : 0;
                        const double Rv = R[Ch][size_t(At + K)];
                        Aa += Va * Va;
                        Bb += Vb * Vb;
                        Ab += Va * Vb;
                        Ar += Va * Rv;
                        Br += Vb * Rv;
                        Rr += Rv * Rv;
                    }
                const double Det = Aa * Bb - Ab * Ab;
                if (Rr <= 0 || std::abs(Det) <= 1e-12 * Aa * Bb)
                    continue;
                const double Ga = (Ar * Bb - Br * Ab) / Det, Gb = (Br * Aa - Ar * Ab) / Det;
                const double Misfit = (Rr - Ga * Ar - Gb * Br) / Rr;
                if (Misfit < Best.Misfit)
                    Best = {{A, B}, {Ga, Gb}, Misfit};
            }
        return Best;
    }

    // Takes the bed off a stage and then the crackles one by one, each identified as a clip
    // of the bank from its opening. PathGain is what the bed's gain is at full volume.
    TCrackleCount Crackles(const TStage& S, const TClipBank& Bank, const double PathGain[2]) const {
        TCrackleCount Count;
        std::vector<double> R[2];
        for (int Ch = 0; Ch < 2; ++Ch) {
            R[Ch].resize(size_t(S.To - S.From));
            for (qsizetype N = S.From; N < S.To; ++N)
                R[Ch][size_t(N - S.From)] = Out(N, Ch) - S.Gain[Ch] * Bed(N, Ch);
        }
        const qsizetype Length = S.To - S.From;
        const auto Clip = [&](int J, qsizetype K, int Ch) {
            return PathGain[Ch] * Bank[size_t(J)][size_t(K / 2 * 2 + Ch)] / 32768.0;
        };
        // A crackle that began before the stage, at another gain, is let ring out first.
        qsizetype Settled = 0;
        for (qsizetype Quiet = 0; Settled < Length && Quiet < 64; ++Settled)
            Quiet = std::abs(R[0][size_t(Settled)]) <= Eps && std::abs(R[1][size_t(Settled)]) <= Eps
                        ? Quiet + 1
                        : 0;
        for (qsizetype N = Settled; N < Length; ++N) {
            if (std::abs(R[0][size_t(N)]) <= Eps && std::abs(R[1][size_t(N)]) <= Eps)
                continue;
            double BestMisfit = 1e9, BestGain = 0;
            int BestClip = -1;
            qsizetype BestAt = 0;
            for (qsizetype At = std::max<qsizetype>(0, N - 24); At <= N; ++At) {
                for (int J = 0; J < int(Bank.size()); ++J) {
                    const qsizetype M =
                        std::min({qsizetype(128), qsizetype(Bank[size_t(J)].size()), Length - At});
                    double Cross = 0, Own = 0, Energy = 0;
                    for (qsizetype K = 0; K < M; ++K)
                        for (int Ch = 0; Ch < 2; ++Ch) {
                            const double V = Clip(J, K, Ch), Rv = R[Ch][size_t(At + K)];
                            Cross += V * Rv;
                            Own += V * V;
                            Energy += Rv * Rv;
                        }
                    if (Own <= 0 || Energy <= 0)
                        continue;
                    const double G = Cross / Own;
                    const double Misfit = (Energy - G * Cross) / Energy;
                    if (Misfit < BestMisfit) {
                        BestMisfit = Misfit;
                        BestGain = G;
                        BestClip = J;
                        BestAt = At;
                    }
                }
            }
            if (BestMisfit > 1e-4) {
                // Two crackles started in the same mixer update.
                const auto Pair = FitPair(R, N, Length, Bank, Clip);
                if (Pair.Misfit > 1e-4) {
                    ++Count.Unknown;
                    N += 1023;
                    continue;
                }
                for (int P = 0; P < 2; ++P) {
                    const qsizetype Frames = qsizetype(Bank[size_t(Pair.Clip[P])].size());
                    for (qsizetype K = 0; K < Frames && N + K < Length; ++K)
                        for (int Ch = 0; Ch < 2; ++Ch)
                            R[Ch][size_t(N + K)] -= Pair.Gain[P] * Clip(Pair.Clip[P], K, Ch);
                    Count.Heard.push_back({S.From + N, Pair.Clip[P], Pair.Gain[P]});
                }
                continue;
            }
            const qsizetype Frames = qsizetype(Bank[size_t(BestClip)].size());
            for (qsizetype K = 0; K < Frames && BestAt + K < Length; ++K)
                for (int Ch = 0; Ch < 2; ++Ch)
                    R[Ch][size_t(BestAt + K)] -= BestGain * Clip(BestClip, K, Ch);
            Count.Heard.push_back({S.From + BestAt, BestClip, BestGain});
        }
        Count.Leftover = Settled - 64;
        for (qsizetype N = Settled; N < Length; ++N)
            if (std::abs(R[0][size_t(N)]) > 1e-4 || std::abs(R[1][size_t(N)]) > 1e-4)
                ++Count.Leftover;
        return Count;
    }
};
