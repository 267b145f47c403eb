// Reads a capture of the fire sound made by OpenAL Soft's wave output with point sampling at
// 44,100 Hz, and prints what a test can compare between runs whatever their crackles:
//   PEAK STAGES FRAMES LEFT RIGHT
// the loudest sample, how many stretches of one bed gain there are, and the longest one's
// length in frames and bed gain per channel. A capture without the fire sound in it prints
// its peak and 0 stages. With --over, what the bed leaves over in the longest stretch follows:
// the loudest sample that is not the bed's, which the crackles make. With --stages, every
// stretch follows, one a line in order: FROM TO LEFT RIGHT.
#include "AudioCapture.h"
#include "FireSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    const bool Over = argc == 3 && std::string_view(argv[2]) == "--over";
    const bool All = argc == 3 && std::string_view(argv[2]) == "--stages";
    if (argc != 2 && !Over && !All) {
        std::fprintf(stderr, "usage: fire_hearing CAPTURE.wav [--over|--stages]\n");
        return 2;
    }
    const TCapture C = TCapture::Read(QString::fromLocal8Bit(argv[1]));
    if (C.Rate != 44100) {
        std::fprintf(stderr, "fire_hearing: not a 44,100 Hz float capture: %s\n", argv[1]);
        return 2;
    }
    constexpr qsizetype LoopFrames = 220399;
    TFireHearing H{C, FireSound + 44, LoopFrames};
    const double Peak = C.Peak();
    if (H.FindStart() < 0) {
        std::printf(Over ? "%.6g 0 0 0 0 0\n" : "%.6g 0 0 0 0\n", Peak);
        return 0;
    }
    const std::vector<TFireHearing::TStage> Stages = H.Stages(qsizetype(C.Left.size()), C.Rate / 5);
    const TFireHearing::TStage* Longest = nullptr;
    for (const TFireHearing::TStage& S : Stages)
        if (!Longest || S.To - S.From > Longest->To - Longest->From)
            Longest = &S;
    if (!Longest) {
        std::printf(Over ? "%.6g 0 0 0 0 0\n" : "%.6g 0 0 0 0\n", Peak);
        return 0;
    }
    std::printf("%.6g %zu %lld %.9g %.9g", Peak, Stages.size(),
                static_cast<long long>(Longest->To - Longest->From), Longest->Gain[0],
                Longest->Gain[1]);
    if (Over) {
        double Loudest = 0;
        for (qsizetype N = Longest->From; N < Longest->To; ++N)
            for (int Ch = 0; Ch < 2; ++Ch)
                Loudest =
                    std::max(Loudest, std::abs(H.Out(N, Ch) - Longest->Gain[Ch] * H.Bed(N, Ch)));
        std::printf(" %.6g", Loudest);
    }
    std::printf("\n");
    if (All)
        for (const TFireHearing::TStage& S : Stages)
            std::printf("%lld %lld %.9g %.9g\n", static_cast<long long>(S.From),
                        static_cast<long long>(S.To), S.Gain[0], S.Gain[1]);
    return 0;
}
