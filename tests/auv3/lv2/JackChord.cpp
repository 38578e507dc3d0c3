// Records a JACK client's two outputs and checks what a listener would hear:
//   auv3_lv2_jack_chord silence CLIENT SECONDS  passes when every sample is 0;
//   auv3_lv2_jack_chord sound CLIENT SECONDS    passes when something is heard: a peak above
//     -60 dBFS (the grain voice alone, for example);
//   auv3_lv2_jack_chord chord CLIENT SECONDS    passes when the recording holds the chord the
//     instrument plays with its volume at 100 %: each note of the chord stands out of the
//     spectrum as it does in the instrument rendered directly at the server's rate, and the
//     frequencies between the notes stay low.
// The server is the one JACK_DEFAULT_SERVER names.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "instrument/Ondavel.h"
#include "kit/iplug/HeadlessHost.h"

namespace
{
struct Recorder
{
  jack_port_t* ports[2] = {};
  std::vector<float> samples[2];
  std::atomic<size_t> recorded{0};
};

int Process(jack_nframes_t nFrames, void* arg)
{
  auto& recorder = *static_cast<Recorder*>(arg);
  const size_t at = recorder.recorded.load(std::memory_order_relaxed);
  const size_t n = std::min<size_t>(nFrames, recorder.samples[0].size() - at);
  for (int ch = 0; ch < 2; ++ch)
  {
    const auto* in = static_cast<const float*>(jack_port_get_buffer(recorder.ports[ch], nFrames));
    std::memcpy(recorder.samples[ch].data() + at, in, n * sizeof(float));
  }
  recorder.recorded.store(at + n, std::memory_order_release);
  return 0;
}

// The power at frequency f of a stretch of samples (one bin of its Fourier transform).
double PowerAt(const std::vector<double>& x, double rate, double f)
{
  // Goertzel's recurrence.
  const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * f / rate);
  double s1 = 0.0, s2 = 0.0;
  for (const double value : x)
  {
    const double s = value + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (static_cast<double>(x.size()) * static_cast<double>(x.size()));
}

// The strongest power within 3 % of f, in steps of a fifth of the resolution.
double PeakNear(const std::vector<double>& x, double rate, double f)
{
  const double step = rate / static_cast<double>(x.size()) / 5.0;
  double peak = 0.0;
  for (double g = f * 0.97; g <= f * 1.03; g += step)
    peak = std::max(peak, PowerAt(x, rate, g));
  return peak;
}

double MeanSquare(const std::vector<double>& x)
{
  double sum = 0.0;
  for (const double value : x)
    sum += value * value;
  return sum / static_cast<double>(x.size());
}

// Each note of the default chord (major over 110 Hz), as a share of the whole signal's power,
// and the largest share found half-way between neighbouring notes.
struct ChordShares
{
  std::vector<double> notes;
  double between = 0.0;
};

ChordShares Measure(const std::vector<double>& mono, double rate)
{
  constexpr double kRoot = 110.0;
  constexpr int kSemitones[] = {0, 4, 7, 12};
  const double total = MeanSquare(mono);
  ChordShares shares;
  for (size_t i = 0; i < std::size(kSemitones); ++i)
  {
    const double f = kRoot * std::pow(2.0, kSemitones[i] / 12.0);
    shares.notes.push_back(PeakNear(mono, rate, f) / total);
    if (i + 1 < std::size(kSemitones))
    {
      const double between = kRoot * std::pow(2.0, (kSemitones[i] + kSemitones[i + 1]) / 24.0);
      shares.between = std::max(shares.between, PowerAt(mono, rate, between) / total);
    }
  }
  return shares;
}

// The instrument rendered directly with its volume at 100 %, the same length as the recording,
// taken after `skip` frames.
std::vector<double> RenderDirectly(double rate, size_t frames, size_t skip)
{
  iplug::HeadlessHost host;
  host.Reset(rate, 1024);
  host.SetParam(kVolume, 100.0);
  std::vector<double> mono;
  for (size_t done = 0; done < skip + frames; done += 1024)
  {
    host.Render(1024);
    for (int i = 0; i < 1024 && mono.size() < frames; ++i)
      if (done + static_cast<size_t>(i) >= skip)
        mono.push_back(0.5 * (host.Output(0)[i] + host.Output(1)[i]));
  }
  return mono;
}

int Fail(const char* message)
{
  std::fprintf(stderr, "%s\n", message);
  return 1;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 4)
    return Fail("usage: auv3_lv2_jack_chord silence|sound|chord CLIENT SECONDS");
  const std::string mode = argv[1];
  const std::string client = argv[2];
  const double seconds = std::atof(argv[3]);

  jack_status_t status;
  jack_client_t* jack = jack_client_open("ondavel_recorder", JackNoStartServer, &status);
  if (!jack)
    return Fail("cannot reach the JACK server");
  const double rate = jack_get_sample_rate(jack);
  Recorder recorder;
  for (int ch = 0; ch < 2; ++ch)
  {
    recorder.samples[ch].resize(static_cast<size_t>(seconds * rate));
    recorder.ports[ch] =
      jack_port_register(jack, ch == 0 ? "in_1" : "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  }
  jack_set_process_callback(jack, &Process, &recorder);
  if (jack_activate(jack) != 0)
    return Fail("cannot activate the recorder");
  // The client may still be starting: wait for its ports.
  const auto portsDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!jack_port_by_name(jack, (client + ":out_2").c_str()))
  {
    if (std::chrono::steady_clock::now() > portsDeadline)
      return Fail(("no client " + client + " with outputs").c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (int ch = 0; ch < 2; ++ch)
  {
    const std::string source = client + ":out_" + std::to_string(ch + 1);
    if (jack_connect(jack, source.c_str(), jack_port_name(recorder.ports[ch])) != 0)
      return Fail(("cannot connect " + source).c_str());
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * 4 + 10);
  while (recorder.recorded.load(std::memory_order_acquire) < recorder.samples[0].size())
  {
    if (std::chrono::steady_clock::now() > deadline)
      return Fail("the recording did not fill in time");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  jack_client_close(jack);

  std::vector<double> mono;
  double peak = 0.0;
  for (size_t i = 0; i < recorder.samples[0].size(); ++i)
  {
    mono.push_back(0.5 * (static_cast<double>(recorder.samples[0][i]) + recorder.samples[1][i]));
    peak = std::max({peak, std::fabs(static_cast<double>(recorder.samples[0][i])),
                     std::fabs(static_cast<double>(recorder.samples[1][i]))});
  }
  if (mode == "silence")
  {
    std::printf("peak %g\n", peak);
    return peak == 0.0 ? 0 : Fail("the outputs are not silent");
  }
  if (mode == "sound")
  {
    constexpr double kHeard = 0.001;
    std::printf("peak %g\n", peak);
    return peak > kHeard ? 0 : Fail("nothing is heard");
  }
  if (mode != "chord")
    return Fail("the mode is silence, sound or chord");

  const ChordShares heard = Measure(mono, rate);
  const ChordShares expected = Measure(RenderDirectly(rate, mono.size(), static_cast<size_t>(rate)), rate);
  bool ok = peak > 0.01;
  for (size_t i = 0; i < heard.notes.size(); ++i)
  {
    std::printf("note %zu: heard %.4f, rendered %.4f\n", i, heard.notes[i], expected.notes[i]);
    ok = ok && heard.notes[i] > expected.notes[i] / 4 && heard.notes[i] < expected.notes[i] * 4 &&
         heard.notes[i] > 10 * heard.between;
  }
  std::printf("between the notes: heard %.5f, rendered %.5f; peak %.3f\n", heard.between, expected.between, peak);
  return ok ? 0 : Fail("the recording does not hold the chord");
}
