#pragma once
// The labels of the main window that the acquisition routine writes, named by what they show.
// Which control shows each is the window's business.
#include "live/CaptionText.h"

#include <array>
#include <cstddef>

namespace corvane {

enum class LiveLabel {
    Total,        // "Total = 125954"
    SubTot,       // "SubTot = 2498"
    Samples,      // "Samples = 1005"
    Average,      // "Average = 125"
    SubSmpl,      // "SubSmpl = 5"
    SubAv,        // "SubAv = 499"
    AdcReadout,   // "ADC 0"
    AmpsReadout,  // "Amps 0A"
    WattsReadout, // "Watts 0W"
    DateLine,     // "Tue 12-18-2007 14:05:33"
    Minutes,      // "Minutes 845"
};

// A text for one of them.
struct Caption {
    LiveLabel label = LiveLabel::Total;
    CaptionText text;
};

// Up to N captions, in the order they are written; one reading's, kept without the heap.
template <std::size_t N>
class CaptionList {
public:
    void push_back(Caption caption)
    {
        Q_ASSERT(m_size < N);
        m_items[m_size++] = std::move(caption);
    }
    const Caption* begin() const { return m_items.data(); }
    const Caption* end() const { return m_items.data() + m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    const Caption& operator[](std::size_t i) const { return m_items[i]; }
    const Caption& back() const { return m_items[m_size - 1]; }

private:
    std::array<Caption, N> m_items{};
    std::size_t m_size = 0;
};

} // namespace corvane
