#include "server/demo/nomes_demo.h"

namespace servidor::nomes {

namespace {

constexpr std::string_view listaClubes[] = {
    "Flamengo",      "Palmeiras",  "Corinthians", "São Paulo",      "Grêmio",  "Internacional", "Atlético-MG",
    "Cruzeiro",      "Fluminense", "Botafogo",    "Vasco da Gama",  "Santos",  "Bahia",         "Fortaleza",
    "Athletico-PR",  "Ceará",      "Sport",       "Vitória",        "Goiás",   "Coritiba",      "Juventude",
    "Bragantino",    "Cuiabá",     "América-MG",  "Chapecoense",    "Náutico", "Remo",          "Paysandu",
    "Ponte Preta",   "Guarani",    "Avaí",        "Figueirense",    "CRB",     "Criciúma",      "Mirassol",
    "Novorizontino", "Vila Nova",  "Atlético-GO", "Sampaio Corrêa", "ABC",     "Operário-PR",   "Londrina",
};

constexpr Cidade listaCidades[] = {
    {"São Paulo", "SP", "11"},       {"Campinas", "SP", "19"},
    {"Santos", "SP", "13"},          {"Ribeirão Preto", "SP", "16"},
    {"Sorocaba", "SP", "15"},        {"São José dos Campos", "SP", "12"},
    {"Rio de Janeiro", "RJ", "21"},  {"Niterói", "RJ", "21"},
    {"Duque de Caxias", "RJ", "21"}, {"Belo Horizonte", "MG", "31"},
    {"Uberlândia", "MG", "34"},      {"Juiz de Fora", "MG", "32"},
    {"Contagem", "MG", "31"},        {"Porto Alegre", "RS", "51"},
    {"Caxias do Sul", "RS", "54"},   {"Pelotas", "RS", "53"},
    {"Curitiba", "PR", "41"},        {"Londrina", "PR", "43"},
    {"Maringá", "PR", "44"},         {"Florianópolis", "SC", "48"},
    {"Joinville", "SC", "47"},       {"Chapecó", "SC", "49"},
    {"Salvador", "BA", "71"},        {"Feira de Santana", "BA", "75"},
    {"Recife", "PE", "81"},          {"Jaboatão dos Guararapes", "PE", "81"},
    {"Fortaleza", "CE", "85"},       {"Juazeiro do Norte", "CE", "88"},
    {"Belém", "PA", "91"},           {"Santarém", "PA", "93"},
    {"Manaus", "AM", "92"},          {"Goiânia", "GO", "62"},
    {"Anápolis", "GO", "62"},        {"Brasília", "DF", "61"},
    {"Cuiabá", "MT", "65"},          {"Campo Grande", "MS", "67"},
    {"Natal", "RN", "84"},           {"João Pessoa", "PB", "83"},
    {"Maceió", "AL", "82"},          {"Aracaju", "SE", "79"},
    {"Teresina", "PI", "86"},        {"São Luís", "MA", "98"},
    {"Vitória", "ES", "27"},         {"Vila Velha", "ES", "27"},
    {"Porto Velho", "RO", "69"},     {"Palmas", "TO", "63"},
    {"Macapá", "AP", "96"},          {"Boa Vista", "RR", "95"},
    {"Rio Branco", "AC", "68"},
};

constexpr std::string_view listaLotericas[] = {
    "Sorte Grande",   "Boa Sorte",   "Trevo da Sorte",   "Pé Quente",   "Estrela da Sorte", "Casa da Sorte",
    "Ponto da Sorte", "Fortuna",     "Sorte Certa",      "Arco-Íris",   "Trevo de Ouro",    "Mão Santa",
    "Sorte & Cia",    "Felicidade",  "Esperança",        "Bom Jesus",   "São Jorge",        "Nossa Senhora Aparecida",
    "Dois Irmãos",    "Alvorada",    "Primavera",        "Central",     "Popular",          "do Povo",
    "Real",           "Ouro Verde",  "Vitória da Sorte", "Sortudo",     "Palpite Certo",    "Golaço",
    "Campeã",         "Lance Feliz", "Bola de Ouro",     "Sorte Já",    "Tio Patinhas",     "Mega Sorte",
    "Bem-Te-Vi",      "Girassol",    "Jequitibá",        "Ipê Amarelo",
};

constexpr std::string_view listaLogradouros[] = {
    "Rua Sete de Setembro",
    "Rua XV de Novembro",
    "Avenida Dom Pedro II",
    "Rua Tiradentes",
    "Avenida Getúlio Vargas",
    "Rua Marechal Deodoro",
    "Avenida Barão do Rio Branco",
    "Rua das Flores",
    "Avenida Santos Dumont",
    "Rua Rui Barbosa",
    "Rua Joaquim Nabuco",
    "Praça José Bonifácio",
    "Rua Castro Alves",
    "Avenida Brasil",
    "Rua da Conceição",
    "Travessa São Bento",
    "Avenida Independência",
    "Rua Duque de Caxias",
    "Rua Floriano Peixoto",
    "Avenida Presidente Vargas",
};

constexpr std::string_view listaBairros[] = {
    "Centro",        "Boa Vista",     "Jardim América", "Vila Nova",   "Santa Cruz",
    "Liberdade",     "São Cristóvão", "Bela Vista",     "Cidade Alta", "Jardim Paulista",
    "Santo Antônio", "Aparecida",     "Industrial",     "Esplanada",   "Vila Operária",
};

}  // namespace

std::span<const std::string_view> clubes()
{
    return listaClubes;
}
std::span<const Cidade> cidades()
{
    return listaCidades;
}
std::span<const std::string_view> lotericas()
{
    return listaLotericas;
}
std::span<const std::string_view> logradouros()
{
    return listaLogradouros;
}
std::span<const std::string_view> bairros()
{
    return listaBairros;
}

}  // namespace servidor::nomes
