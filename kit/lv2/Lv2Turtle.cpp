#include "kit/lv2/Lv2Turtle.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <sstream>
#include <vector>

#include "kit/lv2/Lv2Plugin.h"
#include "kit/wdl/base64.h"

namespace lv2
{
namespace
{
constexpr const char* kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                                  "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                  "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                                  "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                                  "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                                  "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                                  "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                  "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                                  "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                  "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                                  "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// The unit a parameter's label names, or null.
const char* UnitOfLabel(const char* label)
{
  static constexpr struct
  {
    const char* label;
    const char* unit;
  } kUnits[] = {{"%", "units:pc"}, {"Hz", "units:hz"}, {"ms", "units:ms"},
                {"s", "units:s"},  {"dB", "units:db"}, {"°", "units:degree"}};
  for (const auto& entry : kUnits)
    if (std::strcmp(label, entry.label) == 0)
      return entry.unit;
  return nullptr;
}

// The shortest text that reads back as the value, always with a decimal point or an exponent,
// so that Turtle reads it as a decimal or a double rather than an integer.
std::string Number(double value)
{
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  std::string number(text, result.ptr);
  if (number.find_first_of(".e") == std::string::npos)
    number += ".0";
  return number;
}

// A Turtle string literal.
std::string Quoted(const char* text)
{
  std::string quoted = "\"";
  for (const char* c = text; *c; ++c)
  {
    if (*c == '"' || *c == '\\')
      quoted += '\\';
    quoted += *c;
  }
  return quoted + "\"";
}

// A float as a typed literal: hosts hand such a port value to the plug-in as a float.
std::string FloatLiteral(float value)
{
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return "\"" + std::string(text, result.ptr) + "\"^^xsd:float";
}

std::string GroupURI(const BundleNames& names, const PortGroup& group)
{
  return std::string(names.pluginURI) + "#group_" + group.symbol;
}

std::string PresetURI(const BundleNames& names, size_t idx)
{
  return std::string(names.pluginURI) + "#preset" + std::to_string(idx + 1);
}

size_t NamedPresets(const iplug::IPlugAPIBase& plug, const BundleNames& names)
{
  return names.presets ? std::min(names.presetLabels.size(), static_cast<size_t>(plug.NPresets())) : 0;
}

std::string Base64(const iplug::IByteChunk& chunk)
{
  std::vector<char> text(static_cast<size_t>(wdl_base64encodedsize(chunk.Size())) + 1);
  const int length = wdl_base64encode(chunk.GetData(), text.data(), chunk.Size());
  return std::string(text.data(), static_cast<size_t>(length));
}

void WriteControlPort(std::ostream& out, const iplug::IParam& param, int index, const BundleNames& names,
                      const PortAnnotations& ports, int paramIdx)
{
  const ParamPort annotation = ports.param ? ports.param(paramIdx) : ParamPort{-1, param.GetLabel()};
  out << "[\n    a lv2:InputPort , lv2:ControlPort ;\n"
      << "    lv2:index " << index << " ;\n"
      << "    lv2:symbol " << Quoted(PortSymbol(param.GetName()).c_str()) << " ;\n"
      << "    lv2:name " << Quoted(param.GetName()) << " ;\n"
      << "    lv2:default " << Number(param.GetDefault()) << " ;\n"
      << "    lv2:minimum " << Number(param.GetMin()) << " ;\n"
      << "    lv2:maximum " << Number(param.GetMax());
  if (const char* unit = UnitOfLabel(annotation.unit))
    out << " ;\n    units:unit " << unit;
  if (annotation.group >= 0 && static_cast<size_t>(annotation.group) < ports.groups.size())
    out << " ;\n    pg:group <" << GroupURI(names, ports.groups[static_cast<size_t>(annotation.group)]) << ">";
  if (param.Type() == iplug::IParam::kTypeBool)
    out << " ;\n    lv2:portProperty lv2:toggled";
  else if (param.Type() == iplug::IParam::kTypeEnum)
  {
    out << " ;\n    lv2:portProperty lv2:integer , lv2:enumeration";
    for (int i = 0; i < param.NDisplayTexts(); ++i)
      out << " ;\n    lv2:scalePoint [ rdfs:label " << Quoted(param.GetDisplayText(i)) << " ; rdf:value " << Number(i)
          << " ]";
  }
  if (param.GetShape() == iplug::IParam::ShapeExp)
    out << " ;\n    lv2:portProperty pprops:logarithmic";
  out << "\n  ]";
}
} // namespace

std::string PortSymbol(const char* name)
{
  std::string symbol;
  bool separated = false;
  for (const char* c = name; *c; ++c)
  {
    const unsigned char ch = static_cast<unsigned char>(*c);
    if (std::isalnum(ch))
    {
      if (separated && !symbol.empty())
        symbol += '_';
      symbol += static_cast<char>(std::tolower(ch));
      separated = false;
    }
    else
    {
      separated = true;
    }
  }
  if (symbol.empty() || std::isdigit(static_cast<unsigned char>(symbol[0])))
    symbol.insert(0, "_");
  return symbol;
}

std::string ManifestTurtle(const iplug::IPlugAPIBase& plug, const BundleNames& names)
{
  std::ostringstream out;
  out << kPrefixes << "<" << names.pluginURI << ">\n"
      << "  a lv2:Plugin" << (plug.IsInstrument() ? " , lv2:InstrumentPlugin" : "") << " ;\n"
      << "  lv2:binary <" << names.binary << "> ;\n"
      << "  rdfs:seeAlso <" << names.description << "> .\n";
  if (names.uiURI)
    out << "\n<" << names.uiURI << ">\n"
        << "  a ui:X11UI ;\n"
        << "  ui:binary <" << names.binary << "> ;\n"
        << "  rdfs:seeAlso <" << names.description << "> .\n";
  for (size_t i = 0; i < NamedPresets(plug, names); ++i)
    out << "\n<" << PresetURI(names, i) << ">\n"
        << "  a pset:Preset ;\n"
        << "  lv2:appliesTo <" << names.pluginURI << "> ;\n"
        << "  rdfs:seeAlso <" << names.presets << "> .\n";
  return out.str();
}

std::string PluginTurtle(const iplug::IPlugAPIBase& plug, const BundleNames& names, const PortAnnotations& ports)
{
  const PortLayout layout = PortLayout::Of(plug);
  const int version = plug.GetPluginVersion();
  std::ostringstream out;
  // A maintainer belongs to a project, which the schemas do not infer from lv2:Plugin.
  out << kPrefixes << "<" << names.pluginURI << ">\n"
      << "  a lv2:Plugin" << (plug.IsInstrument() ? " , lv2:InstrumentPlugin" : "") << " , doap:Project ;\n"
      << "  doap:name " << Quoted(plug.GetPluginName()) << " ;\n"
      << "  doap:maintainer [ foaf:name " << Quoted(plug.GetMfrName()) << " ] ;\n"
      << "  lv2:minorVersion " << ((version >> 8) & 0xFF) << " ;\n"
      << "  lv2:microVersion " << (version & 0xFF) << " ;\n"
      << "  lv2:requiredFeature urid:map ;\n"
      << "  lv2:optionalFeature lv2:hardRTCapable , opts:options , state:mapPath , state:freePath ;\n"
      << "  opts:supportedOption bufsz:maxBlockLength ;\n"
      << "  lv2:extensionData state:interface ;\n"
      << "  lv2:port ";
  for (int ch = 0; ch < layout.nOutputs; ++ch)
    out << "[\n    a lv2:OutputPort , lv2:AudioPort ;\n    lv2:index " << ch << " ;\n    lv2:symbol \"out_" << ch + 1
        << "\" ;\n    lv2:name \"Output " << ch + 1 << "\"\n  ] , ";
  out << "[\n    a lv2:InputPort , atom:AtomPort ;\n    atom:bufferType atom:Sequence ;\n"
      << "    atom:supports midi:MidiEvent ;\n    lv2:designation lv2:control ;\n"
      << "    lv2:index " << layout.midiIn << " ;\n    lv2:symbol \"midi_in\" ;\n    lv2:name \"MIDI In\"\n  ]";
  for (int i = 0; i < plug.NParams(); ++i)
  {
    out << " , ";
    WriteControlPort(out, *plug.GetParam(i), layout.firstParam + i, names, ports, i);
  }
  out << " , [\n    a lv2:OutputPort , atom:AtomPort ;\n    atom:bufferType atom:Sequence ;\n"
      << "    atom:supports midi:MidiEvent ;\n"
      << "    lv2:index " << layout.midiOut << " ;\n    lv2:symbol \"midi_out\" ;\n    lv2:name \"MIDI Out\"\n  ] .\n";
  out << "\n<" << StateKeyURI(names.pluginURI) << ">\n"
      << "  a rdf:Property ;\n"
      << "  rdfs:label \"state\" ;\n"
      << "  rdfs:comment \"The plug-in's whole state, as one chunk of bytes.\" .\n";
  for (const PortGroup& group : ports.groups)
    out << "\n<" << GroupURI(names, group) << ">\n"
        << "  a pg:Group ;\n"
        << "  lv2:symbol " << Quoted(group.symbol) << " ;\n"
        << "  lv2:name " << Quoted(group.name) << " ;\n"
        << "  rdfs:label " << Quoted(group.name) << " .\n";
  // The editor needs the host's window and the plug-in instance itself; the page's gestures
  // go to the host with touch when it offers it, and the host may resize it.
  if (names.uiURI)
    out << "\n<" << names.pluginURI << "> ui:ui <" << names.uiURI << "> .\n\n"
        << "<" << names.uiURI << ">\n"
        << "  lv2:requiredFeature ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "  lv2:optionalFeature ui:idleInterface , ui:touch , ui:resize ;\n"
        << "  lv2:extensionData ui:idleInterface , ui:resize .\n";
  return out.str();
}

std::string PresetsTurtle(iplug::IPlugAPIBase& plug, const BundleNames& names)
{
  const std::string stateKey = StateKeyURI(names.pluginURI);
  std::ostringstream out;
  out << kPrefixes;
  for (size_t i = 0; i < NamedPresets(plug, names); ++i)
  {
    // After the restore the plug-in's state and values are the preset's.
    plug.RestorePreset(static_cast<int>(i));
    iplug::IByteChunk state;
    plug.SerializeState(state);
    out << "<" << PresetURI(names, i) << ">\n"
        << "  a pset:Preset ;\n"
        << "  lv2:appliesTo <" << names.pluginURI << "> ;\n"
        << "  rdfs:label " << Quoted(names.presetLabels[i]) << " ;\n"
        << "  lv2:port ";
    for (int p = 0; p < plug.NParams(); ++p)
    {
      const iplug::IParam& param = *plug.GetParam(p);
      out << (p > 0 ? " , " : "") << "[\n    lv2:symbol " << Quoted(PortSymbol(param.GetName()).c_str())
          << " ;\n    pset:value " << FloatLiteral(static_cast<float>(param.Value())) << "\n  ]";
    }
    out << " ;\n  state:state [\n    <" << stateKey << "> \"" << Base64(state) << "\"^^xsd:base64Binary\n  ] .\n\n";
  }
  return out.str();
}
} // namespace lv2
